# Bitmap-font text and the string helpers.
pellory_test(toolkit_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit)
