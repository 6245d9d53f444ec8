// The main scene's frame, and the reset of everything the direction keeps:
// the director, the scene events, the camera and the floor.
#pragma once

// Draws and advances one main-scene frame; dt in seconds.
void main_scene_frame(float dt);
// Advances one main-scene frame as main_scene_frame does, without drawing:
// the camera, the walk phases and the floor's first frame move on the same.
void main_scene_advance(float dt);
// Puts the director, the scene events, the camera and the floor back to
// their start values, as before the show's first frame.
void direction_reset();
