# The frame pipeline: update start, commit and replay against a recording render device,
# and a real-window render read back pixel by pixel.
pellory_test(toolkit_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)

pellory_test(toolkit_frame_render_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_render_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit display)
