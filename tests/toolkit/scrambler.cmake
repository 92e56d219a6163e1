pellory_test(toolkit_scrambler_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scrambler_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
