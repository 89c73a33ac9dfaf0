// The OpenGL entry points of the drawing code and NanoVG's GL3 back end. With libepoxy (Linux)
// they are libepoxy's, resolved on first use. Where libepoxy is not built (VORNIX_GL_LOADER,
// the Windows build), they are a table of GL 3.2 core function pointers that gl_api_load
// fills once, after the first context is current; the calls read as plain GL calls either way.
#pragma once

#ifdef VORNIX_GL_LOADER

// The GL types and constants only: no prototypes, and no system header behind them.
#ifndef APIENTRY
#define APIENTRY
#define GL_API_OWN_APIENTRY
#endif
#include <GL/glcorearb.h>
#ifdef GL_API_OWN_APIENTRY
#undef APIENTRY
#undef GL_API_OWN_APIENTRY
#endif

// Every GL function the drawing code, NanoVG's GL3 back end, the window back end and the
// tests call. The 1.0 and 1.1 ones come from the system's GL library, the rest from the driver.
#define GL_API_FUNCTIONS(X)                                      \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                       \
  X(PFNGLATTACHSHADERPROC, AttachShader)                         \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)             \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                             \
  X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange)                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                   \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                 \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                           \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                   \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                               \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)               \
  X(PFNGLBUFFERDATAPROC, BufferData)                             \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)     \
  X(PFNGLCLEARPROC, Clear)                                       \
  X(PFNGLCLEARCOLORPROC, ClearColor)                             \
  X(PFNGLCOLORMASKPROC, ColorMask)                               \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                       \
  X(PFNGLCREATESHADERPROC, CreateShader)                         \
  X(PFNGLCULLFACEPROC, CullFace)                                 \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                       \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                       \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)           \
  X(PFNGLDELETESHADERPROC, DeleteShader)                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                     \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)             \
  X(PFNGLDISABLEPROC, Disable)                                   \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray) \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                             \
  X(PFNGLENABLEPROC, Enable)                                     \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)   \
  X(PFNGLFINISHPROC, Finish)                                     \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)   \
  X(PFNGLFRONTFACEPROC, FrontFace)                               \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                             \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                   \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                 \
  X(PFNGLGENTEXTURESPROC, GenTextures)                           \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                   \
  X(PFNGLGETERRORPROC, GetError)                                 \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                           \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)               \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                 \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                           \
  X(PFNGLGETSTRINGPROC, GetString)                               \
  X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)         \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)             \
  X(PFNGLISENABLEDPROC, IsEnabled)                               \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                           \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                           \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                             \
  X(PFNGLREADPIXELSPROC, ReadPixels)                             \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)           \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                         \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                           \
  X(PFNGLSTENCILMASKPROC, StencilMask)                           \
  X(PFNGLSTENCILOPPROC, StencilOp)                               \
  X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)               \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                             \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                       \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                       \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                               \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv)                             \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                             \
  X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)           \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                             \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)           \
  X(PFNGLVIEWPORTPROC, Viewport)

// One pointer per function, named as the function without its "gl".
struct gl_api_s {
#define GL_API_FIELD(type, name) type name;
  GL_API_FUNCTIONS(GL_API_FIELD)
#undef GL_API_FIELD
};
extern gl_api_s gl_api;

// Each call goes through the table.
#define glActiveTexture gl_api.ActiveTexture
#define glAttachShader gl_api.AttachShader
#define glBindAttribLocation gl_api.BindAttribLocation
#define glBindBuffer gl_api.BindBuffer
#define glBindBufferRange gl_api.BindBufferRange
#define glBindFramebuffer gl_api.BindFramebuffer
#define glBindRenderbuffer gl_api.BindRenderbuffer
#define glBindTexture gl_api.BindTexture
#define glBindVertexArray gl_api.BindVertexArray
#define glBlendFunc gl_api.BlendFunc
#define glBlendFuncSeparate gl_api.BlendFuncSeparate
#define glBufferData gl_api.BufferData
#define glCheckFramebufferStatus gl_api.CheckFramebufferStatus
#define glClear gl_api.Clear
#define glClearColor gl_api.ClearColor
#define glColorMask gl_api.ColorMask
#define glCompileShader gl_api.CompileShader
#define glCreateProgram gl_api.CreateProgram
#define glCreateShader gl_api.CreateShader
#define glCullFace gl_api.CullFace
#define glDeleteBuffers gl_api.DeleteBuffers
#define glDeleteFramebuffers gl_api.DeleteFramebuffers
#define glDeleteProgram gl_api.DeleteProgram
#define glDeleteRenderbuffers gl_api.DeleteRenderbuffers
#define glDeleteShader gl_api.DeleteShader
#define glDeleteTextures gl_api.DeleteTextures
#define glDeleteVertexArrays gl_api.DeleteVertexArrays
#define glDisable gl_api.Disable
#define glDisableVertexAttribArray gl_api.DisableVertexAttribArray
#define glDrawArrays gl_api.DrawArrays
#define glEnable gl_api.Enable
#define glEnableVertexAttribArray gl_api.EnableVertexAttribArray
#define glFinish gl_api.Finish
#define glFramebufferRenderbuffer gl_api.FramebufferRenderbuffer
#define glFrontFace gl_api.FrontFace
#define glGenBuffers gl_api.GenBuffers
#define glGenerateMipmap gl_api.GenerateMipmap
#define glGenFramebuffers gl_api.GenFramebuffers
#define glGenRenderbuffers gl_api.GenRenderbuffers
#define glGenTextures gl_api.GenTextures
#define glGenVertexArrays gl_api.GenVertexArrays
#define glGetError gl_api.GetError
#define glGetIntegerv gl_api.GetIntegerv
#define glGetProgramInfoLog gl_api.GetProgramInfoLog
#define glGetProgramiv gl_api.GetProgramiv
#define glGetShaderInfoLog gl_api.GetShaderInfoLog
#define glGetShaderiv gl_api.GetShaderiv
#define glGetString gl_api.GetString
#define glGetUniformBlockIndex gl_api.GetUniformBlockIndex
#define glGetUniformLocation gl_api.GetUniformLocation
#define glIsEnabled gl_api.IsEnabled
#define glLinkProgram gl_api.LinkProgram
#define glPixelStorei gl_api.PixelStorei
#define glReadBuffer gl_api.ReadBuffer
#define glReadPixels gl_api.ReadPixels
#define glRenderbufferStorage gl_api.RenderbufferStorage
#define glShaderSource gl_api.ShaderSource
#define glStencilFunc gl_api.StencilFunc
#define glStencilMask gl_api.StencilMask
#define glStencilOp gl_api.StencilOp
#define glStencilOpSeparate gl_api.StencilOpSeparate
#define glTexImage2D gl_api.TexImage2D
#define glTexParameteri gl_api.TexParameteri
#define glTexSubImage2D gl_api.TexSubImage2D
#define glUniform1i gl_api.Uniform1i
#define glUniform2fv gl_api.Uniform2fv
#define glUniform4fv gl_api.Uniform4fv
#define glUniformBlockBinding gl_api.UniformBlockBinding
#define glUseProgram gl_api.UseProgram
#define glVertexAttribPointer gl_api.VertexAttribPointer
#define glViewport gl_api.Viewport

#else
#include <epoxy/gl.h>
#endif

// The address of the GL function of that name for the current context, or null.
using gl_api_get_fn = void* (*)(const char* name);

// Fills the table through get; false, naming the first missing function with debug_print,
// when one is not there (the table is then unusable). With libepoxy there is nothing to
// fill: true.
bool gl_api_load(gl_api_get_fn get);
