# The options screen, driven through the real control path, and its colour helpers.
pellory_test(toolkit_options_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
