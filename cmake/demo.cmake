# `demo` runs the main job on the bundled example.
add_custom_target(demo
  COMMAND $<TARGET_FILE:tarnvale> || true
  DEPENDS tarnvale
  COMMENT "Running tarnvale"
  VERBATIM)
