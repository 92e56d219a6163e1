pellory_test(toolkit_settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
