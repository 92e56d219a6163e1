# The end-of-game banner, driven through the real control path.
pellory_test(toolkit_banner_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/banner_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
