# The name-entry screen, driven through the real control path.
pellory_test(toolkit_name_entry_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/name_entry_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
