pellory_test(toolkit_state_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/state_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
