#pragma once
// Qt's image readers, asked for a picture without being told its format, load every image
// plugin (and libjpeg with them) to ask each whether it reads it; the style draws its group-box
// frame from such a picture. Nothing the main window draws at start needs a plugin, so the
// program keeps them out of sight until its window is on screen.
namespace vamo {

// Hides Qt's plugin folders; the platform and its theme are loaded by then.
void holdBackImagePlugins();
// Shows them again (once the window is on screen, or for a picture only a plugin may read);
// does nothing when they aren't held back.
void releaseImagePlugins();

}  // namespace vamo
