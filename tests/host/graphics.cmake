# The OpenGL batch renderer and texture surfaces, drawn in a hidden window and read back.
pellory_test(host_graphics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/graphics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp
  LIBS pellory_host
  LABELS host display)

# A process of its own: it switches non-power-of-two textures off in Mesa for its whole
# life, to exercise the surfaces' power-of-two fallback.
pellory_test(host_surface_pot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_pot_test.cpp
  LIBS pellory_host
  LABELS host display)
