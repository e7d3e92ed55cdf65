# Sources compiled alone rather than in a batch (cmake/unity.cmake): each defines a file-local
# name (a helper, a `using namespace`, a macro) that clashes with one of another source of its
# folder. Renaming the clashing name, or moving the file's own names into a namespace named
# after the file, takes a source off this list (every test source does the latter, and so does
# every fuzz target's source, which its replay test includes). An entry ending in '/'
# names a whole folder.
set(RUNNER_UNITY_ALONE
  # Its fuzz target's functions are called from the target's entry in another source.
  tests/gamecode/game_files_fuzz_replay_test.cpp
  runner/buffer/buffer_builtins_io.cpp
  runner/buffer/buffer_copy.cpp
  runner/code/console.cpp
  runner/code/crc32.cpp
  runner/code/object.cpp
  runner/code/object_table.cpp
  runner/debug/debug_serialise.cpp
  runner/function/function_ds_grid_area.cpp
  runner/function/function_ds_map.cpp
  runner/function/function_gpu_set.cpp
  runner/function/function_input_playback.cpp
  runner/function/function_instance_activate.cpp
  runner/function/function_interaction_dialogs.cpp
  runner/function/function_layer_element.cpp
  runner/function/function_layer_sequence.cpp
  runner/function/function_object_room.cpp
  runner/function/function_particle.cpp
  runner/function/function_shader.cpp
  runner/function/function_sprite.cpp
  runner/function/function_texture_group.cpp
  runner/function/function_tilemap.cpp
  runner/function/function_tileset.cpp
  runner/function/function_variable_members.cpp
  runner/graphics/surface.cpp
  runner/host/audio_output.cpp
  runner/image/image_qoif.cpp
  runner/io/dialogs_async.cpp
  runner/io/file_handle_text.cpp
  runner/io/save_game_check.cpp
  runner/object/collision_tree.cpp
  runner/object/instance_iterator.cpp
  runner/object/instance_setters.cpp
  runner/particle/particle_update.cpp
  runner/path/path_table.cpp
  runner/physics/physics_builtins_body.cpp
  runner/physics/physics_builtins_fixture.cpp
  runner/physics/physics_builtins_joint.cpp
  runner/physics/physics_builtins_particle.cpp
  runner/physics/physics_builtins_world.cpp
  runner/physics/physics_joint.cpp
  runner/physics/physics_world.cpp
  runner/room/layer_state.cpp
  runner/run/room_start.cpp
  runner/skeleton/sk_data.cpp
  runner/skeleton/sk_path_constraint.cpp
  runner/skeleton/sk_skeleton.cpp
  runner/skeleton/skeleton_bones.cpp
  runner/skeleton/skeleton_instance.cpp
  runner/skeleton/skeleton_instance_hooks.cpp
  runner/sound/effect_gain_crush.cpp
  runner/sound/effect_reverb_tremolo.cpp
  runner/sound/ogg_sync_group.cpp
  runner/sprite/sprite_download.cpp
  runner/sprite/vector_draw.cpp
  runner/sprite/vector_sprite.cpp
  runner/support/json_convert_text.cpp
  runner/support/wide_text.cpp
  runner/variable/global_variables_input.cpp
  tools/datafile/chunk_room.cpp
  tools/datafile/chunk_room_layers.cpp
  tools/datafile/chunk_sequence.cpp
  tools/datafile/dump_reader.cpp
  tools/datafile/project_json_sequence.cpp
  tools/datafile/project_json_tileset.cpp
)
