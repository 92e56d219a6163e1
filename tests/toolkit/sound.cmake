# Sound effects and music on the real audio device (OpenAL Soft, null backend).
pellory_test(toolkit_sound_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sound_test.cpp
  LIBS pellory_toolkit
  LABELS "toolkit;audio")
