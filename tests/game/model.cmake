# The level model and the play screen, driven call by call on the real game object; the
# model is checked against the level rules and the level solver on every level.
pellory_test(game_model_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/level_model_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/play_screen_test.cpp
  LIBS pellory_game pellory_level_tools
  LABELS game)
