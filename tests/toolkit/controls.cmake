pellory_test(toolkit_controls_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
