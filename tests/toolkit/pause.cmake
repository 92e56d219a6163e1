# The pause overlay, driven through the real control path.
pellory_test(toolkit_pause_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pause_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
