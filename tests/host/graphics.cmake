# The OpenGL batch renderer and texture surfaces, drawn in a hidden window and read back;
# the program links its own texture calls in front of the driver's (texture_limits.h).
pellory_test(host_graphics_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/graphics_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texture_limits.cpp
  LIBS pellory_host
  LABELS host display)

# A process of its own: it switches non-power-of-two textures off in Mesa for its whole
# life, to exercise the surfaces' power-of-two fallback.
pellory_test(host_surface_pot_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_pot_test.cpp
  LIBS pellory_host
  LABELS host display)
