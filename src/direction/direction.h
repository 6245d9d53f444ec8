// The main scene's frame, and the reset of everything the direction keeps:
// the director, the scene events, the camera and the floor.
#pragma once

// Draws and advances one main-scene frame; dt in seconds.
void main_scene_frame(float dt);
// Advances one main-scene frame as main_scene_frame does, without drawing:
// the camera, the walk phases and the floor's first frame move on the same.
void main_scene_advance(float dt);
// Builds what main_scene_frame would build (the floor's and the models'
// compiled drawings) and leaves the matrices it would leave, drawing
// nothing; before main_scene_advance.
void main_scene_compile();
// Puts the director, the scene events, the camera and the floor back to
// their start values, as before the show's first frame.
void direction_reset();
