// The image editor's filter plug-in interface as this program speaks it: the filter and about
// records, the procedures and suites they carry, selectors and result codes. Names are the
// interface's public names and every record has its public 64-bit Windows layout, on every
// platform: the module (plugin/) and our editor (editor/) share these declarations, so the
// Linux tests exercise the layout real Windows hosts use. Fields and procedures this program
// never touches are kept as reserved bytes or untyped pointers, only to hold the places of
// the ones it does.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Scalars ---------------------------------------------------------------------------
// Four-character codes pack four letters with the first one in the most significant byte.
constexpr uint32_t pi_code(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

using pi_err = int16_t;        // result code: selectors, host procedures, registry and descriptors
using pi_suite_err = int32_t;  // result of the basic suite
using pi_boolean = uint8_t;    // the interface's Boolean is one byte, whatever C++'s bool is
using pi_fixed = int32_t;      // 16.16 fixed point
using pi_str255 = uint8_t[256];  // length byte, then up to 255 characters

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
constexpr pi_err filterBadMode = -30101;        // the document's mode is not one the filter handles
constexpr pi_err userCanceledErr = -128;        // the user cancelled
constexpr pi_err PI_ERR_READ = -19;             // a descriptor carries a key we do not know
constexpr pi_err PI_ERR_EXCEPTION = -1;         // a failure escaped as an exception

// ---- Image modes and filter cases --------------------------------------------------------
// The record's imageMode; these are the ones Vornix handles. 16-bit samples lie in 0 … 32768.
constexpr int16_t PI_MODE_GRAYSCALE = 1;
constexpr int16_t PI_MODE_RGB = 3;
constexpr int16_t PI_MODE_GRAY16 = 10;
constexpr int16_t PI_MODE_RGB48 = 11;
constexpr int32_t PI_DEPTH_16_MAX = 32768;

// The record's filterCase: what the filter works on. Case n is entry n − 1 of the property
// list's 'fici'.
constexpr int16_t PI_CASE_UNSUPPORTED = -1;
constexpr int16_t PI_CASE_FLAT = 1;
constexpr int16_t PI_CASE_FLAT_SELECTED = 2;
constexpr int16_t PI_CASE_FLOATING = 3;
constexpr int16_t PI_CASE_EDITABLE_TRANSPARENCY = 4;
constexpr int16_t PI_CASE_EDITABLE_TRANSPARENCY_SELECTED = 5;
constexpr int16_t PI_CASE_PROTECTED_TRANSPARENCY = 6;
constexpr int16_t PI_CASE_PROTECTED_TRANSPARENCY_SELECTED = 7;

// ---- Geometry --------------------------------------------------------------------------
// Rectangles keep the order top, left, bottom, right; points the order vertical, horizontal.
struct pi_rect16_s {
  int16_t top, left, bottom, right;
};
struct pi_rect32_s {
  int32_t top, left, bottom, right;
};
struct pi_point16_s {
  int16_t v, h;
};
struct pi_point32_s {
  int32_t v, h;
};
static_assert(sizeof(pi_rect16_s) == 8 && sizeof(pi_rect32_s) == 16);
static_assert(sizeof(pi_point16_s) == 4 && sizeof(pi_point32_s) == 8);

// ---- Handle procedures -----------------------------------------------------------------
// The parameter block, the data block and the scripting descriptors live in these.
struct handle_procs_s {
  int16_t handleProcsVersion;
  int16_t numHandleProcs;
  pi_handle (*newProc)(int32_t size);     // null when memory cannot be had
  void (*disposeProc)(pi_handle handle);  // null does nothing
  int32_t (*getSizeProc)(pi_handle handle);
  pi_err (*setSizeProc)(pi_handle handle, int32_t size);
  void* (*lockProc)(pi_handle handle, pi_boolean moveHigh);  // null on failure
  void (*unlockProc)(pi_handle handle);
  void (*recoverSpaceProc)(int32_t size);
  void (*disposeRegularHandleProc)(pi_handle handle);
};
static_assert(offsetof(handle_procs_s, newProc) == 8);
static_assert(offsetof(handle_procs_s, disposeProc) == 16);
static_assert(offsetof(handle_procs_s, getSizeProc) == 24);
static_assert(offsetof(handle_procs_s, lockProc) == 40);
static_assert(offsetof(handle_procs_s, unlockProc) == 48);
static_assert(sizeof(handle_procs_s) == 72);

// ---- Scripting descriptors -------------------------------------------------------------
// A read walks the host's descriptor one key at a time; a write builds a new one. Tokens
// are the host's; the plug-in only hands them back.
struct pi_read_token_opaque_s;
using pi_read_token = pi_read_token_opaque_s*;
struct pi_write_token_opaque_s;
using pi_write_token = pi_write_token_opaque_s*;

// Descriptor value types, and the null type a host writes over each key it hands out.
constexpr uint32_t PI_TYPE_NULL = pi_code("null");
constexpr uint32_t PI_TYPE_INTEGER = pi_code("long");
constexpr uint32_t PI_TYPE_FLOAT = pi_code("doub");
constexpr uint32_t PI_TYPE_UNIT_FLOAT = pi_code("UntF");
constexpr uint32_t PI_TYPE_BOOLEAN = pi_code("bool");
constexpr uint32_t PI_TYPE_ENUMERATED = pi_code("enum");
// Text: a handle of characters without a terminating zero, its size their count. The host
// copies what putTextProc is given; getTextProc hands out a new handle the plug-in disposes of.
constexpr uint32_t PI_TYPE_TEXT = pi_code("TEXT");

struct read_descriptor_procs_s {
  int16_t readDescriptorProcsVersion;
  int16_t numReadDescriptorProcs;
  // keys: the keys the plug-in looks for, ended by 0; may be null. The host writes
  // PI_TYPE_NULL over each one it hands out, so the array must be writable and live until
  // the close: what is left unmarked afterwards was missing.
  pi_read_token (*openReadDescriptorProc)(pi_handle descriptor, uint32_t* keys);
  // The read's overall result: the error of a failed get, never one for a missing key.
  pi_err (*closeReadDescriptorProc)(pi_read_token token);
  // Moves to the next key; 0 at the end.
  pi_boolean (*getKeyProc)(pi_read_token token, uint32_t* key, uint32_t* type, int32_t* flags);
  pi_err (*getIntegerProc)(pi_read_token token, int32_t* value);
  pi_err (*getFloatProc)(pi_read_token token, double* value);
  pi_err (*getUnitFloatProc)(pi_read_token token, uint32_t* unit, double* value);
  pi_err (*getBooleanProc)(pi_read_token token, pi_boolean* value);
  pi_err (*getTextProc)(pi_read_token token, pi_handle* text);
  pi_err (*getAliasProc)(pi_read_token token, pi_handle* alias);
  pi_err (*getEnumeratedProc)(pi_read_token token, uint32_t* value);
  pi_err (*getClassProc)(pi_read_token token, uint32_t* type);
  pi_err (*getSimpleReferenceProc)(pi_read_token token, void* reference);
  pi_err (*getObjectProc)(pi_read_token token, uint32_t* type, pi_handle* object);
  pi_err (*getCountProc)(pi_read_token token, uint32_t* count);
  pi_err (*getStringProc)(pi_read_token token, pi_str255* text);
  pi_err (*getPinnedIntegerProc)(pi_read_token token, int32_t min, int32_t max, int32_t* value);
  pi_err (*getPinnedFloatProc)(pi_read_token token, const double* min, const double* max,
                               double* value);
  pi_err (*getPinnedUnitFloatProc)(pi_read_token token, const double* min, const double* max,
                                   uint32_t* unit, double* value);
};
static_assert(offsetof(read_descriptor_procs_s, openReadDescriptorProc) == 8);
static_assert(offsetof(read_descriptor_procs_s, closeReadDescriptorProc) == 16);
static_assert(offsetof(read_descriptor_procs_s, getKeyProc) == 24);
static_assert(offsetof(read_descriptor_procs_s, getIntegerProc) == 32);
static_assert(offsetof(read_descriptor_procs_s, getUnitFloatProc) == 48);
static_assert(offsetof(read_descriptor_procs_s, getBooleanProc) == 56);
static_assert(offsetof(read_descriptor_procs_s, getEnumeratedProc) == 80);
static_assert(sizeof(read_descriptor_procs_s) == 152);

struct write_descriptor_procs_s {
  int16_t writeDescriptorProcsVersion;
  int16_t numWriteDescriptorProcs;
  pi_write_token (*openWriteDescriptorProc)();
  // Ends the write; the new descriptor handle goes to *descriptor (the caller owns it).
  pi_err (*closeWriteDescriptorProc)(pi_write_token token, pi_handle* descriptor);
  pi_err (*putIntegerProc)(pi_write_token token, uint32_t key, int32_t value);
  pi_err (*putFloatProc)(pi_write_token token, uint32_t key, const double* value);
  pi_err (*putUnitFloatProc)(pi_write_token token, uint32_t key, uint32_t unit,
                             const double* value);
  pi_err (*putBooleanProc)(pi_write_token token, uint32_t key, pi_boolean value);
  pi_err (*putTextProc)(pi_write_token token, uint32_t key, pi_handle text);
  pi_err (*putAliasProc)(pi_write_token token, uint32_t key, pi_handle alias);
  pi_err (*putEnumeratedProc)(pi_write_token token, uint32_t key, uint32_t type, uint32_t value);
  pi_err (*putClassProc)(pi_write_token token, uint32_t key, uint32_t type);
  pi_err (*putSimpleReferenceProc)(pi_write_token token, uint32_t key, const void* reference);
  pi_err (*putObjectProc)(pi_write_token token, uint32_t key, uint32_t type, pi_handle object);
  pi_err (*putCountProc)(pi_write_token token, uint32_t key, uint32_t count);
  pi_err (*putStringProc)(pi_write_token token, uint32_t key, const uint8_t* text);
  pi_err (*putScopedClassProc)(pi_write_token token, uint32_t key, uint32_t type);
  pi_err (*putScopedObjectProc)(pi_write_token token, uint32_t key, uint32_t type,
                                pi_handle object);
};
static_assert(offsetof(write_descriptor_procs_s, openWriteDescriptorProc) == 8);
static_assert(offsetof(write_descriptor_procs_s, closeWriteDescriptorProc) == 16);
static_assert(offsetof(write_descriptor_procs_s, putIntegerProc) == 24);
static_assert(offsetof(write_descriptor_procs_s, putUnitFloatProc) == 40);
static_assert(offsetof(write_descriptor_procs_s, putBooleanProc) == 48);
static_assert(offsetof(write_descriptor_procs_s, putEnumeratedProc) == 72);
static_assert(sizeof(write_descriptor_procs_s) == 136);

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
static_assert(offsetof(descriptor_parameters_s, playInfo) == 2);
static_assert(offsetof(descriptor_parameters_s, recordInfo) == 4);
static_assert(offsetof(descriptor_parameters_s, descriptor) == 8);
static_assert(offsetof(descriptor_parameters_s, writeDescriptorProcs) == 16);
static_assert(offsetof(descriptor_parameters_s, readDescriptorProcs) == 24);
static_assert(sizeof(descriptor_parameters_s) == 32);

// ---- Basic suite and the suites acquired through it --------------------------------------
// A suite is a table of procedures the host hands out by name and version until released.
struct basic_suite_s {
  pi_suite_err (*AcquireSuite)(const char* name, int32_t version, const void** suite);
  pi_suite_err (*ReleaseSuite)(const char* name, int32_t version);
  int32_t (*IsEqual)(const char* token1, const char* token2);  // nonzero when equal
  pi_suite_err (*AllocateBlock)(size_t size, void** block);
  pi_suite_err (*FreeBlock)(void* block);
  pi_suite_err (*ReallocateBlock)(void* block, size_t size, void** moved);
  pi_suite_err (*Undefined)();
};
static_assert(offsetof(basic_suite_s, AcquireSuite) == 0);
static_assert(offsetof(basic_suite_s, ReleaseSuite) == 8);
static_assert(sizeof(basic_suite_s) == 56);

// Descriptors of the action descriptor suite: objects in the host's memory.
struct pi_action_descriptor_opaque_s;
using pi_action_descriptor = pi_action_descriptor_opaque_s*;

constexpr const char* PI_REGISTRY_SUITE = "61e608b0-40fd-11d1-8da3-00c04fd5f7ee";
constexpr int32_t PI_REGISTRY_SUITE_VERSION = 1;
constexpr const char* PI_ACTION_DESCRIPTOR_SUITE = "df135115-c769-11d0-8079-00c04fd7ec47";
// Version 5 is asked for first; some hosts serve only version 2, whose first 46 procedures
// hold everything this program calls.
constexpr int32_t PI_ACTION_DESCRIPTOR_SUITE_VERSION = 5;
constexpr int32_t PI_ACTION_DESCRIPTOR_SUITE_OLDEST = 2;

// The host's registry: descriptors kept under a text key, persistent across restarts when
// asked. Get hands out a new descriptor (the caller frees it), or null when none is kept.
struct registry_suite_s {
  pi_err (*Register)(const char* key, pi_action_descriptor descriptor, pi_boolean persistent);
  pi_err (*Erase)(const char* key);
  pi_err (*Get)(const char* key, pi_action_descriptor* descriptor);
};
static_assert(offsetof(registry_suite_s, Register) == 0);
static_assert(offsetof(registry_suite_s, Get) == 16);
static_assert(sizeof(registry_suite_s) == 24);

// Procedures in the suite's order; the untyped ones are never called here.
struct action_descriptor_suite_s {
  pi_err (*Make)(pi_action_descriptor* descriptor);
  pi_err (*Free)(pi_action_descriptor descriptor);
  void *GetType, *GetKey, *HasKey, *GetCount, *IsEqual, *Erase, *Clear;
  pi_err (*PutInteger)(pi_action_descriptor descriptor, uint32_t key, int32_t value);
  pi_err (*PutFloat)(pi_action_descriptor descriptor, uint32_t key, double value);
  pi_err (*PutUnitFloat)(pi_action_descriptor descriptor, uint32_t key, uint32_t unit,
                         double value);
  // A C string; the host keeps its own copy.
  pi_err (*PutString)(pi_action_descriptor descriptor, uint32_t key, const char* text);
  pi_err (*PutBoolean)(pi_action_descriptor descriptor, uint32_t key, pi_boolean value);
  void *PutList, *PutObject, *PutGlobalObject;
  pi_err (*PutEnumerated)(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                          uint32_t value);
  void *PutReference, *PutClass, *PutGlobalClass, *PutAlias;
  pi_err (*GetInteger)(pi_action_descriptor descriptor, uint32_t key, int32_t* value);
  pi_err (*GetFloat)(pi_action_descriptor descriptor, uint32_t key, double* value);
  pi_err (*GetUnitFloat)(pi_action_descriptor descriptor, uint32_t key, uint32_t* unit,
                         double* value);
  // The length without the terminating zero; GetString writes at most room − 1 characters
  // and the zero.
  pi_err (*GetStringLength)(pi_action_descriptor descriptor, uint32_t key, uint32_t* length);
  pi_err (*GetString)(pi_action_descriptor descriptor, uint32_t key, char* text, uint32_t room);
  pi_err (*GetBoolean)(pi_action_descriptor descriptor, uint32_t key, pi_boolean* value);
  void *GetList, *GetObject, *GetGlobalObject;
  pi_err (*GetEnumerated)(pi_action_descriptor descriptor, uint32_t key, uint32_t* type,
                          uint32_t* value);
  void *GetReference, *GetClass, *GetGlobalClass, *GetAlias, *HasKeys, *PutIntegers, *GetIntegers,
      *AsHandle, *HandleToDescriptor, *PutZString, *GetZString, *PutData, *GetDataLength, *GetData;
  // Version 2 ends here. Version 3 adds two, versions 4 and 5 five more.
  void *PutInteger64, *GetInteger64;
  void* reserved[5];
};
constexpr size_t PI_ACTION_DESCRIPTOR_SUITE_OLDEST_SIZE = 46 * sizeof(void*);
static_assert(offsetof(action_descriptor_suite_s, Make) == 0);
static_assert(offsetof(action_descriptor_suite_s, Free) == 8);
static_assert(offsetof(action_descriptor_suite_s, PutInteger) == 72);
static_assert(offsetof(action_descriptor_suite_s, PutFloat) == 80);
static_assert(offsetof(action_descriptor_suite_s, PutUnitFloat) == 88);
static_assert(offsetof(action_descriptor_suite_s, PutString) == 96);
static_assert(offsetof(action_descriptor_suite_s, PutBoolean) == 104);
static_assert(offsetof(action_descriptor_suite_s, PutEnumerated) == 136);
static_assert(offsetof(action_descriptor_suite_s, GetInteger) == 176);
static_assert(offsetof(action_descriptor_suite_s, GetFloat) == 184);
static_assert(offsetof(action_descriptor_suite_s, GetUnitFloat) == 192);
static_assert(offsetof(action_descriptor_suite_s, GetStringLength) == 200);
static_assert(offsetof(action_descriptor_suite_s, GetString) == 208);
static_assert(offsetof(action_descriptor_suite_s, GetBoolean) == 216);
static_assert(offsetof(action_descriptor_suite_s, GetEnumerated) == 248);
static_assert(offsetof(action_descriptor_suite_s, GetData) + sizeof(void*) ==
              PI_ACTION_DESCRIPTOR_SUITE_OLDEST_SIZE);
static_assert(offsetof(action_descriptor_suite_s, PutInteger64) == 368);
static_assert(sizeof(action_descriptor_suite_s) == 53 * sizeof(void*));

// ---- Platform data ---------------------------------------------------------------------
// hwnd: the host's main window, parent of the plug-in's windows; 0 on our Linux host.
struct platform_data_s {
  intptr_t hwnd;
};

// ---- Packed records --------------------------------------------------------------------
// The filter record and the big-document record are laid out with 4-byte packing, so a
// pointer may sit on a 4-byte boundary (the abort procedure is at offset 4). Read such a field
// by value: a reference or pointer to it (as test assertions bind) would be misaligned.
#pragma pack(push, 4)

// Once the plug-in sets PluginUsing32BitCoordinates, the host reads and writes these
// rectangles instead of the 16-bit ones of the filter record.
struct big_document_s {
  int32_t PluginUsing32BitCoordinates;
  pi_point32_s imageSize32;
  pi_rect32_s filterRect32;
  pi_rect32_s inRect32;
  pi_rect32_s outRect32;
  pi_rect32_s maskRect32;
  pi_point32_s floatCoord32;
  pi_point32_s wholeSize32;
};

// Handed to PluginMain on every selector but about. The host keeps it valid for the whole
// call, including the filter's modal window loop. Older hosts pass a shorter record.
struct filter_record_s {
  int32_t serialNumber;
  pi_boolean (*abortProc)();
  void (*progressProc)(int32_t done, int32_t total);  // batch progress: done of total
  pi_handle parameters;  // the plug-in's parameter block; kept by the host between calls

  pi_point16_s imageSize;  // the document's size
  int16_t planes;          // planes of the layer: 1 grey or 3 RGB, one more with transparency
  pi_rect16_s filterRect;  // what to filter
  uint16_t background[3], foreground[3];
  int32_t maxSpace;     // memory the host reserves for the filter; the filter may lower it
  int32_t bufferSpace;  // memory the filter keeps for itself

  pi_rect16_s inRect;              // what the plug-in asks to read
  int16_t inLoPlane, inHiPlane;    // inclusive range of planes asked for reading
  pi_rect16_s outRect;             // what the plug-in asks to write
  int16_t outLoPlane, outHiPlane;  // and their planes
  // Buffers delivered by advanceState: rows top first, planes interleaved per pixel.
  void* inData;
  int32_t inRowBytes;
  void* outData;
  int32_t outRowBytes;

  pi_boolean isFloating;
  pi_boolean haveMask;  // the document has a selection mask
  pi_boolean autoMask;
  pi_rect16_s maskRect;  // which part of the selection mask the plug-in asks for
  void* maskData;
  int32_t maskRowBytes;

  uint8_t backColor[4], foreColor[4];
  uint32_t hostSig;
  void* hostProc;
  int16_t imageMode;
  pi_fixed imageHRes, imageVRes;
  pi_point16_s floatCoord, wholeSize;
  pi_fixed monitor[10];

  platform_data_s* platformData;
  void *bufferProcs, *resourceProcs, *processEvent, *displayPixels;
  handle_procs_s* handleProcs;

  // Without dummy channels the host delivers exactly the planes asked for: three bytes a
  // pixel for an RGB layer.
  pi_boolean supportsDummyChannels;
  pi_boolean supportsAlternateLayouts;
  int16_t wantLayout, filterCase, dummyPlaneValue;
  void* premiereHook;
  // Delivers the buffers for the rectangles and planes just set. Its error ends the work.
  pi_err (*advanceState)();

  pi_boolean supportsAbsolute, wantsAbsolute;
  void* getPropertyObsolete;
  pi_boolean cannotUndo, supportsPadding;
  int16_t inputPadding, outputPadding, maskPadding;
  char samplingSupport, reservedByte;
  pi_fixed inputRate;  // sampling of the in and out buffers, 1.0 for none
  pi_fixed maskRate;
  void* colorServices;

  // Layer planes per buffer (in, out, absolute): layer planes, transparency mask, layer
  // masks, inverted layer masks, non-layer planes.
  int16_t layerPlaneCounts[15];
  int16_t inPreDummyPlanes, inPostDummyPlanes;  // planes the host adds around the asked ones
  int16_t outPreDummyPlanes, outPostDummyPlanes;
  int32_t inColumnBytes, inPlaneBytes, outColumnBytes, outPlaneBytes;
  void *imageServicesProcs, *propertyProcs;
  int16_t tileSizesAndOrigins[16];  // in, absolute, out, mask: height, width, origin

  descriptor_parameters_s* descriptorParameters;  // null for a host without scripting
  pi_str255* errorString;
  void *channelPortProcs, *documentInfo;
  basic_suite_s* sSPBasic;  // null for a host without suites
  void* plugInRef;
  int32_t depth;  // bits per plane sample
  pi_handle iCCprofileData;
  int32_t iCCprofileSize;
  int32_t canUseICCProfiles;
  int32_t hasImageScrap;
  big_document_s* bigDocumentData;  // null for a host without 32-bit coordinates
  // 3D scenes, the new-layer switch and the working colour profile.
  uint8_t reserved3D[32];
  int64_t bufferSpace64, maxSpace64;
  uint8_t reserved[48];
};

#pragma pack(pop)

static_assert(offsetof(big_document_s, imageSize32) == 4);
static_assert(offsetof(big_document_s, filterRect32) == 12);
static_assert(offsetof(big_document_s, inRect32) == 28);
static_assert(offsetof(big_document_s, outRect32) == 44);
static_assert(offsetof(big_document_s, maskRect32) == 60);
static_assert(offsetof(big_document_s, floatCoord32) == 76);
static_assert(offsetof(big_document_s, wholeSize32) == 84);
static_assert(sizeof(big_document_s) == 92);

static_assert(offsetof(filter_record_s, serialNumber) == 0);
static_assert(offsetof(filter_record_s, abortProc) == 4);
static_assert(offsetof(filter_record_s, progressProc) == 12);
static_assert(offsetof(filter_record_s, parameters) == 20);
static_assert(offsetof(filter_record_s, imageSize) == 28);
static_assert(offsetof(filter_record_s, planes) == 32);
static_assert(offsetof(filter_record_s, filterRect) == 34);
static_assert(offsetof(filter_record_s, background) == 42);
static_assert(offsetof(filter_record_s, foreground) == 48);
static_assert(offsetof(filter_record_s, maxSpace) == 56);
static_assert(offsetof(filter_record_s, bufferSpace) == 60);
static_assert(offsetof(filter_record_s, inRect) == 64);
static_assert(offsetof(filter_record_s, inLoPlane) == 72);
static_assert(offsetof(filter_record_s, inHiPlane) == 74);
static_assert(offsetof(filter_record_s, outRect) == 76);
static_assert(offsetof(filter_record_s, outLoPlane) == 84);
static_assert(offsetof(filter_record_s, outHiPlane) == 86);
static_assert(offsetof(filter_record_s, inData) == 88);
static_assert(offsetof(filter_record_s, inRowBytes) == 96);
static_assert(offsetof(filter_record_s, outData) == 100);
static_assert(offsetof(filter_record_s, outRowBytes) == 108);
static_assert(offsetof(filter_record_s, isFloating) == 112);
static_assert(offsetof(filter_record_s, haveMask) == 113);
static_assert(offsetof(filter_record_s, autoMask) == 114);
static_assert(offsetof(filter_record_s, maskRect) == 116);
static_assert(offsetof(filter_record_s, maskData) == 124);
static_assert(offsetof(filter_record_s, maskRowBytes) == 132);
static_assert(offsetof(filter_record_s, backColor) == 136);
static_assert(offsetof(filter_record_s, foreColor) == 140);
static_assert(offsetof(filter_record_s, hostSig) == 144);
static_assert(offsetof(filter_record_s, hostProc) == 148);
static_assert(offsetof(filter_record_s, imageMode) == 156);
static_assert(offsetof(filter_record_s, imageHRes) == 160);
static_assert(offsetof(filter_record_s, imageVRes) == 164);
static_assert(offsetof(filter_record_s, floatCoord) == 168);
static_assert(offsetof(filter_record_s, wholeSize) == 172);
static_assert(offsetof(filter_record_s, monitor) == 176);
static_assert(offsetof(filter_record_s, platformData) == 216);
static_assert(offsetof(filter_record_s, bufferProcs) == 224);
static_assert(offsetof(filter_record_s, resourceProcs) == 232);
static_assert(offsetof(filter_record_s, processEvent) == 240);
static_assert(offsetof(filter_record_s, displayPixels) == 248);
static_assert(offsetof(filter_record_s, handleProcs) == 256);
static_assert(offsetof(filter_record_s, supportsDummyChannels) == 264);
static_assert(offsetof(filter_record_s, supportsAlternateLayouts) == 265);
static_assert(offsetof(filter_record_s, wantLayout) == 266);
static_assert(offsetof(filter_record_s, filterCase) == 268);
static_assert(offsetof(filter_record_s, dummyPlaneValue) == 270);
static_assert(offsetof(filter_record_s, premiereHook) == 272);
static_assert(offsetof(filter_record_s, advanceState) == 280);
static_assert(offsetof(filter_record_s, supportsAbsolute) == 288);
static_assert(offsetof(filter_record_s, wantsAbsolute) == 289);
static_assert(offsetof(filter_record_s, getPropertyObsolete) == 292);
static_assert(offsetof(filter_record_s, cannotUndo) == 300);
static_assert(offsetof(filter_record_s, supportsPadding) == 301);
static_assert(offsetof(filter_record_s, inputPadding) == 302);
static_assert(offsetof(filter_record_s, outputPadding) == 304);
static_assert(offsetof(filter_record_s, maskPadding) == 306);
static_assert(offsetof(filter_record_s, samplingSupport) == 308);
static_assert(offsetof(filter_record_s, reservedByte) == 309);
static_assert(offsetof(filter_record_s, inputRate) == 312);
static_assert(offsetof(filter_record_s, maskRate) == 316);
static_assert(offsetof(filter_record_s, colorServices) == 320);
static_assert(offsetof(filter_record_s, layerPlaneCounts) == 328);
static_assert(offsetof(filter_record_s, inPreDummyPlanes) == 358);
static_assert(offsetof(filter_record_s, inPostDummyPlanes) == 360);
static_assert(offsetof(filter_record_s, outPreDummyPlanes) == 362);
static_assert(offsetof(filter_record_s, outPostDummyPlanes) == 364);
static_assert(offsetof(filter_record_s, inColumnBytes) == 368);
static_assert(offsetof(filter_record_s, inPlaneBytes) == 372);
static_assert(offsetof(filter_record_s, outColumnBytes) == 376);
static_assert(offsetof(filter_record_s, outPlaneBytes) == 380);
static_assert(offsetof(filter_record_s, imageServicesProcs) == 384);
static_assert(offsetof(filter_record_s, propertyProcs) == 392);
static_assert(offsetof(filter_record_s, tileSizesAndOrigins) == 400);
static_assert(offsetof(filter_record_s, descriptorParameters) == 432);
static_assert(offsetof(filter_record_s, errorString) == 440);
static_assert(offsetof(filter_record_s, channelPortProcs) == 448);
static_assert(offsetof(filter_record_s, documentInfo) == 456);
static_assert(offsetof(filter_record_s, sSPBasic) == 464);
static_assert(offsetof(filter_record_s, plugInRef) == 472);
static_assert(offsetof(filter_record_s, depth) == 480);
static_assert(offsetof(filter_record_s, iCCprofileData) == 484);
static_assert(offsetof(filter_record_s, iCCprofileSize) == 492);
static_assert(offsetof(filter_record_s, canUseICCProfiles) == 496);
static_assert(offsetof(filter_record_s, hasImageScrap) == 500);
static_assert(offsetof(filter_record_s, bigDocumentData) == 504);
static_assert(offsetof(filter_record_s, bufferSpace64) == 544);
static_assert(offsetof(filter_record_s, maxSpace64) == 552);
static_assert(sizeof(filter_record_s) == 608);

// ---- About record ----------------------------------------------------------------------
struct about_record_s {
  platform_data_s* platformData;  // hwnd: the owner of the about box
  basic_suite_s* sSPBasic;
  void* plugInRef;
  uint8_t reserved[248];
};
static_assert(offsetof(about_record_s, platformData) == 0);
static_assert(offsetof(about_record_s, sSPBasic) == 8);
static_assert(offsetof(about_record_s, plugInRef) == 16);
static_assert(sizeof(about_record_s) == 272);

// ---- Entry point -----------------------------------------------------------------------
// selector, the filter record (the about record for PI_SELECTOR_ABOUT), the host's data slot
// kept between calls (pointer-sized in the declaration, only 4 bytes wide in some hosts),
// the result code.
using pi_entry_fn = void (*)(int16_t selector, void* record, intptr_t* data, int16_t* result);
// The module's lookup of its own resources (property list, terminology, about text, version
// strings): the bytes and their count, or null with *size = 0.
using pi_resource_fn = const uint8_t* (*)(uint32_t type, int32_t id, uint32_t* size);
constexpr const char* PI_RESOURCE_SYMBOL = "vornix_resource";
