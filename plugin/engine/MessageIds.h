#pragma once
// The messages between processor, controller and editor, and their attribute
// keys. IDs are compared as exact, case-sensitive strings.

namespace lumipane::msg {

// Editor to processor (through the controller's peer connection).
inline constexpr const char* kEditorOpen = "GUIEditor:openGUI";
inline constexpr const char* kEditorClose = "GUIEditor:closeGUI";
inline constexpr const char* kEditorTimer = "GUIEditor:gbTimer";
inline constexpr const char* kValueChange = "GUIEditor:gbValueChange";
inline constexpr const char* kFileSelect = "GUIEditor:gbFileSelect";

// Processor to controller (and on to the editor).
inline constexpr const char* kProcessorOpen = "Processor:openGUI";
inline constexpr const char* kProcessorTimer = "Processor:gbTimer";
inline constexpr const char* kUiUpdate = "Processor:uiUpdate";
inline constexpr const char* kProcessorSetState = "Processor:setState";
inline constexpr const char* kProcessorGetState = "Processor:getState";
inline constexpr const char* kValueUpdate = "GUIEditor:gbValueUpdate";
// An export the user asked for was not written (tag, path, reason); the file that
// was there is unchanged.
inline constexpr const char* kFileError = "Processor:fileError";

// Attribute keys.
inline constexpr const char* kEngineAddress = "gbset"; // 8 bytes: the engine record's address
inline constexpr const char* kTag = "tag";
inline constexpr const char* kValue = "val";
inline constexpr const char* kPath = "path";
inline constexpr const char* kReason = "reason"; // UTF-8 text with its NUL

} // namespace lumipane::msg
