// The whole world as a VRML scene: a textured sphere whose texture is a JPEG picture of
// the world written beside the scene.
#pragma once

#include <string>

namespace kv {

class CKVDoc;

constexpr int kVRMLTextureQuality = 75;

// The scene's text for a texture file name (without its folder); a '"' or '\' in the
// name is escaped so the url stays one string.
std::string VRMLSceneText(const std::string& textureName);
// Writes the scene text to `path` (beside the target, renamed over it): true on success.
bool WriteVRMLSceneFile(const std::string& path, const std::string& textureName);

// The document command's writer: renders the whole world `width` pixels wide (height
// half the width) through the document, writes base + ".jpg" at quality 75 and
// the scene base + ".wrl" (base: `path` without its extension). The two replace the old
// files together, when both are complete: a failed or stopped render, or a file that
// cannot be written, leaves both as they were. A texture that cannot be written is
// reported ("Error writing file " + its path + ": " + the reason); a scene that cannot be
// written shows "Unable to write to file\n" followed by its path in double quotes and the
// reason. 0 on success, else negative.
int WriteVRMLScene(CKVDoc& doc, const std::string& path, int width);

} // namespace kv
