# Sourced by the side-by-side scripts: one runtime folder per scene and runner under a work folder. The engine's
# gets the shipped script layer and font, the scene harness (stage.lua) and the scene as data/scene.lua; the
# peer's gets its own harness.
#   zerbo_scene_folders ROOT WORK SCENE...
zerbo_scene_folders() {
  local root=$1 work=$2
  shift 2
  local scenes_dir=$root/bench/scenes scene e p
  for scene in "$@"; do
    e=$work/engine-$scene
    mkdir -p "$e/data" "$e/zerbo"
    cp "$root/game/zerbo/wrap.lua" "$e/zerbo/"
    cp "$root/game/pallit.ttf" "$scenes_dir/sprite.png" "$e/"
    cp "$scenes_dir/engine/stage.lua" "$scenes_dir/common.lua" "$scenes_dir/sprite.png" "$e/data/"
    [[ -f "$scenes_dir/engine/$scene.lua" ]] && cp "$scenes_dir/engine/$scene.lua" "$e/data/scene.lua"
    p=$work/peer-$scene
    mkdir -p "$p"
    cp "$scenes_dir/peer/main.lua" "$scenes_dir/peer/conf.lua" "$scenes_dir/common.lua" "$scenes_dir/sprite.png" "$p/"
    cp "$root/game/pallit.ttf" "$p/"
    cp "$scenes_dir/peer/$scene.lua" "$p/scene.lua"
  done
}
