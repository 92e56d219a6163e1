# Draw records and the pen.
pellory_test(toolkit_draw_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
