# Files, data paths and the state file, and the pure joystick and display-mode maps: no
# display needed.
pellory_test(host_files_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/files_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/joystick_test.cpp
  LIBS pellory_host
  LABELS host)
