pellory_test(toolkit_saved_state_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/saved_state_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
