# Start-up, the host game object and main loop, window events and host services, in a
# real hidden window; the start-up path also as a whole program (host_game_probe).
pellory_test(host_game_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_test.cpp
  LIBS pellory_host
  LABELS host display)

add_executable(host_game_probe ${CMAKE_CURRENT_LIST_DIR}/game_probe.cpp)
target_link_libraries(host_game_probe PRIVATE pellory_host pellory_options)
add_dependencies(host_game_tests host_game_probe)
target_compile_definitions(host_game_tests PRIVATE
  HOST_GAME_PROBE="$<TARGET_FILE:host_game_probe>")
