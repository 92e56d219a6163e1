# Image and font loaders (textures are made in a real hidden window).
pellory_test(toolkit_loaders_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/loaders_test.cpp
  LIBS pellory_toolkit
  LABELS toolkit display)
