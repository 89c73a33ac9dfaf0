// The image editor's filter plug-in interface as this program speaks it: the filter and about
// records, the procedures and suites they carry, selectors and result codes. Field, procedure
// and suite names are the interface's public names; the layout is our own, shared by the
// module (plugin/plugin_main.cpp) and the editor (editor/editor.h) that drives it.
#pragma once
#include <cstdint>

// ---- Scalars ---------------------------------------------------------------------------
// Four-character codes pack four letters with the first one in the most significant byte.
constexpr uint32_t pi_code(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

using pi_err = int16_t;        // result code handed back to the host
using pi_suite_err = int32_t;  // result of the basic, registry and descriptor suites
using pi_fixed = int32_t;      // 16.16 fixed point

// A block of memory owned by the host, reached only through handle_procs_s.
struct pi_handle_opaque_s;
using pi_handle = pi_handle_opaque_s*;

// ---- Selectors and result codes ---------------------------------------------------------
constexpr int16_t PI_SELECTOR_ABOUT = 0;
constexpr int16_t PI_SELECTOR_PARAMETERS = 1;
constexpr int16_t PI_SELECTOR_PREPARE = 2;
constexpr int16_t PI_SELECTOR_START = 3;
constexpr int16_t PI_SELECTOR_CONTINUE = 4;
constexpr int16_t PI_SELECTOR_FINISH = 5;

constexpr pi_err noErr = 0;
constexpr pi_err memFullErr = -108;             // a block cannot be created or locked
constexpr pi_err filterBadParameters = -30100;  // a block is missing at lock time
constexpr pi_err userCanceledErr = -128;        // the user cancelled
constexpr pi_err PI_ERR_READ = -19;             // a descriptor carries a key we do not know
constexpr pi_err PI_ERR_EXCEPTION = -1;         // a failure escaped as an exception

// ---- Rectangles ------------------------------------------------------------------------
// Both kinds keep the field order top, left, bottom, right.
struct pi_rect16_s {
  int16_t top, left, bottom, right;
};
struct pi_rect32_s {
  int32_t top, left, bottom, right;
};

// ---- Handle procedures -----------------------------------------------------------------
// The parameter block, the data block and the scripting descriptors live in these.
struct handle_procs_s {
  int16_t handleProcsVersion;
  int16_t numHandleProcs;
  pi_handle (*newProc)(int32_t size);     // null when memory cannot be had
  void (*disposeProc)(pi_handle handle);  // null does nothing
  int32_t (*getSizeProc)(pi_handle handle);
  void* (*lockProc)(pi_handle handle, uint8_t moveHigh);  // null on failure
  void (*unlockProc)(pi_handle handle);
};

// ---- Big-document data -----------------------------------------------------------------
// Once the plug-in sets PluginUsing32BitCoordinates, the host reads and writes these
// rectangles instead of the 16-bit ones of the filter record.
struct big_document_s {
  int32_t PluginUsing32BitCoordinates;
  pi_rect32_s filterRect32;
  pi_rect32_s inRect32;
  pi_rect32_s outRect32;
  pi_rect32_s maskRect32;
};

// ---- Scripting descriptors -------------------------------------------------------------
// A read walks the host's descriptor one key at a time; a write builds a new one. Tokens
// are the host's; the plug-in only hands them back.
struct pi_read_token_opaque_s;
using pi_read_token = pi_read_token_opaque_s*;
struct pi_write_token_opaque_s;
using pi_write_token = pi_write_token_opaque_s*;

struct read_descriptor_procs_s {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;
  // keys: the keys the plug-in needs, ended by 0. Null when there is nothing to read.
  pi_read_token (*openReadDescriptorProc)(pi_handle descriptor, const uint32_t* keys);
  // The read's overall result; replaces whatever the gets reported.
  pi_err (*closeReadDescriptorProc)(pi_read_token token);
  // Moves to the next key; false at the end.
  bool (*getKeyProc)(pi_read_token token, uint32_t* key, uint32_t* type, int32_t* flags);
  pi_err (*getUnitFloatProc)(pi_read_token token, uint32_t* unit, double* value);
  pi_err (*getEnumeratedProc)(pi_read_token token, uint32_t* value);
  pi_err (*getBooleanProc)(pi_read_token token, uint8_t* value);
};

struct write_descriptor_procs_s {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;
  pi_write_token (*openWriteDescriptorProc)();
  // Ends the write; the new descriptor handle goes to *descriptor (the caller owns it).
  pi_err (*closeWriteDescriptorProc)(pi_write_token token, pi_handle* descriptor);
  pi_err (*putUnitFloatProc)(pi_write_token token, uint32_t key, uint32_t unit,
                             const double* value);
  pi_err (*putEnumeratedProc)(pi_write_token token, uint32_t key, uint32_t type, uint32_t value);
  pi_err (*putBooleanProc)(pi_write_token token, uint32_t key, uint8_t value);
};

// playInfo: whether the host wants a dialog; recordInfo: what the plug-in asks the host to
// record about its dialog.
constexpr int16_t PI_PLAY_DIALOG_DONT_DISPLAY = 0;
constexpr int16_t PI_PLAY_DIALOG_DISPLAY = 1;
constexpr int16_t PI_PLAY_DIALOG_SILENT = 2;
constexpr int16_t PI_RECORD_DIALOG_OPTIONAL = 0;

struct descriptor_parameters_s {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  int16_t recordInfo;
  pi_handle descriptor;  // the action's descriptor, or null
  write_descriptor_procs_s* writeDescriptorProcs;
  read_descriptor_procs_s* readDescriptorProcs;
};

// ---- Basic suite and the suites acquired through it --------------------------------------
struct basic_suite_s {
  pi_suite_err (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  pi_suite_err (*ReleaseSuite)(const char* name, int32_t version);
};

// Descriptors of the action descriptor suite: objects in the host's memory.
struct pi_action_descriptor_opaque_s;
using pi_action_descriptor = pi_action_descriptor_opaque_s*;

constexpr const char* PI_REGISTRY_SUITE = "61e608b0-40fd-11d1-8da3-00c04fd5f7ee";
constexpr int32_t PI_REGISTRY_SUITE_VERSION = 1;
constexpr const char* PI_ACTION_DESCRIPTOR_SUITE = "df135115-c769-11d0-8079-00c04fd7ec47";
constexpr int32_t PI_ACTION_DESCRIPTOR_SUITE_VERSION = 5;

// The host's registry: descriptors kept under a text key, persistent across restarts when
// asked. Get hands out a new descriptor (the caller frees it), or null when none is kept.
struct registry_suite_s {
  pi_suite_err (*Register)(const char* key, pi_action_descriptor descriptor, bool persistent);
  pi_suite_err (*Erase)(const char* key);
  pi_suite_err (*Get)(const char* key, pi_action_descriptor* descriptor);
};

struct action_descriptor_suite_s {
  pi_suite_err (*Make)(pi_action_descriptor* descriptor);
  pi_suite_err (*Free)(pi_action_descriptor descriptor);
  pi_suite_err (*PutUnitFloat)(pi_action_descriptor descriptor, uint32_t key, uint32_t unit,
                               double value);
  pi_suite_err (*PutEnumerated)(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                                uint32_t value);
  pi_suite_err (*PutBoolean)(pi_action_descriptor descriptor, uint32_t key, bool value);
  pi_suite_err (*GetUnitFloat)(pi_action_descriptor descriptor, uint32_t key, uint32_t* unit,
                               double* value);
  pi_suite_err (*GetEnumerated)(pi_action_descriptor descriptor, uint32_t key, uint32_t* type,
                                uint32_t* value);
  pi_suite_err (*GetBoolean)(pi_action_descriptor descriptor, uint32_t key, bool* value);
};

// ---- Platform data ---------------------------------------------------------------------
// hwnd: the host's main window, parent of the plug-in's windows; null on our Linux host.
struct platform_data_s {
  void* hwnd;
};

// ---- Filter record ---------------------------------------------------------------------
// Handed to PluginMain on every selector but about. The host keeps it valid for the whole
// call, including the filter's modal window loop.
struct filter_record_s {
  int32_t serialNumber;
  // Batch progress: done of total.
  void (*progressProc)(int32_t done, int32_t total);
  pi_handle parameters;  // the plug-in's parameter block; kept by the host between calls

  int32_t imageWidth, imageHeight;  // the document's size
  int16_t planes;                   // planes of the layer: 3 (no transparency) or more
  int16_t depth;                    // bits per plane sample

  pi_rect16_s filterRect;  // what to filter
  pi_rect16_s inRect;      // what the plug-in asks to read
  pi_rect16_s outRect;     // what the plug-in asks to write
  pi_rect16_s maskRect;    // which part of the selection mask it asks for

  int16_t inLoPlane, inHiPlane;    // inclusive range of planes asked for reading
  int16_t outLoPlane, outHiPlane;  // and for writing
  int16_t inPostDummyPlanes;       // planes the host appends after the requested ones
  int16_t outPostDummyPlanes;
  pi_fixed inputRate;  // sampling of the in and out buffers, 1.0 for none
  pi_fixed maskRate;

  // Buffers delivered by advanceState: rows top first, planes interleaved per pixel.
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;
  uint8_t haveMask;  // the document has a selection mask
  void* maskData;
  int32_t maskRowBytes;

  int32_t maxSpace;     // memory the host reserves for the filter; the filter may lower it
  int32_t bufferSpace;  // memory the filter keeps for itself

  // Delivers the buffers for the rectangles and planes just set. Its error ends the work.
  pi_err (*advanceState)();

  handle_procs_s* handleProcs;
  platform_data_s* platformData;
  descriptor_parameters_s* descriptorParameters;
  basic_suite_s* sSPBasic;
  big_document_s* bigDocumentData;  // null for a host without 32-bit coordinates
};

// ---- About record ----------------------------------------------------------------------
struct about_record_s {
  platform_data_s* platformData;  // hwnd: the owner of the about box
  basic_suite_s* sSPBasic;
};

// ---- Entry point -----------------------------------------------------------------------
// selector, the filter record (the about record for PI_SELECTOR_ABOUT), the host's data slot
// kept between calls, the result code.
using pi_entry_fn = void (*)(int16_t selector, void* record, intptr_t* data, int16_t* result);
// The module's lookup of its own resources (property list, terminology, about text, version
// strings): the bytes and their count, or null with *size = 0.
using pi_resource_fn = const uint8_t* (*)(uint32_t type, int32_t id, uint32_t* size);
constexpr const char* PI_RESOURCE_SYMBOL = "vornix_resource";
