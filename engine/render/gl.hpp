// OpenGL ES 3.0 entry points, loaded at run time from the context (SDL_GL_GetProcAddress),
// so one build runs on ES 3 and on desktop GL 3.3 core. Include this instead of <GLES3/gl3.h>.
// Generated from the Khronos gl3.h function list.
#pragma once

#ifndef GL_GLES_PROTOTYPES
// Set before the include because gl3.h reads it while being parsed: at 0 the header still supplies
// the GL types, constants and PFNGL...PROC pointer types but declares no gl functions. Nothing
// then refers to a GL library at link time, and a call can only go through the macros below. The
// #ifndef keeps a value the build has already set.
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>

#include <string>

namespace eng::gl {

// One pointer per entry point, each of the header's own PFN type, so calls keep the right
// signature and calling convention. The trailing underscore keeps a member's name apart from the
// macro for the same function: a member called plain glClear would be rewritten wherever code
// named it after the macros. Adding an entry point takes a member here, a matching macro below and
// a lookup in Load.
struct Api {
  // Like the rest it is null until Load fills it, and calling a null pointer is undefined
  // behaviour, so no gl call may run earlier. The unit chosen here is the one that later
  // glBindTexture and glTexParameter calls act on.
  PFNGLACTIVETEXTUREPROC glActiveTexture_ = nullptr;
  PFNGLATTACHSHADERPROC glAttachShader_ = nullptr;
  PFNGLBINDATTRIBLOCATIONPROC glBindAttribLocation_ = nullptr;
  // The GL_ELEMENT_ARRAY_BUFFER binding is stored in the bound vertex array object, while
  // GL_ARRAY_BUFFER is global state. Unbinding the index buffer while a vertex array is bound
  // therefore takes the indices away from that vertex array.
  PFNGLBINDBUFFERPROC glBindBuffer_ = nullptr;
  // GL_FRAMEBUFFER sets both the draw and the read target. Code that wants them apart, as a blit
  // does, has to name GL_DRAW_FRAMEBUFFER and GL_READ_FRAMEBUFFER.
  PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer_ = nullptr;
  PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer_ = nullptr;
  PFNGLBINDTEXTUREPROC glBindTexture_ = nullptr;
  PFNGLBLENDCOLORPROC glBlendColor_ = nullptr;
  PFNGLBLENDEQUATIONPROC glBlendEquation_ = nullptr;
  PFNGLBLENDEQUATIONSEPARATEPROC glBlendEquationSeparate_ = nullptr;
  PFNGLBLENDFUNCPROC glBlendFunc_ = nullptr;
  PFNGLBLENDFUNCSEPARATEPROC glBlendFuncSeparate_ = nullptr;
  PFNGLBUFFERDATAPROC glBufferData_ = nullptr;
  // Writes inside the store that glBufferData allocated and cannot grow it; a range past the end
  // is an error and changes nothing. Data that outgrew its buffer needs a new glBufferData.
  PFNGLBUFFERSUBDATAPROC glBufferSubData_ = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus_ = nullptr;
  // Obeys the colour mask, depth mask and scissor but not the viewport. A depth clear issued while
  // glDepthMask is GL_FALSE does nothing, and clearing just one camera's rectangle needs the
  // scissor.
  PFNGLCLEARPROC glClear_ = nullptr;
  PFNGLCLEARCOLORPROC glClearColor_ = nullptr;
  // The f marks the float form that ES uses. Desktop 3.3 core guarantees only the double form,
  // glClearDepth, so there this name depends on what the driver offers beyond core. The same holds
  // for glDepthRangef, glGetShaderPrecisionFormat, glReleaseShaderCompiler and glShaderBinary.
  PFNGLCLEARDEPTHFPROC glClearDepthf_ = nullptr;
  PFNGLCLEARSTENCILPROC glClearStencil_ = nullptr;
  PFNGLCOLORMASKPROC glColorMask_ = nullptr;
  // A source error raises no GL error. It shows only in GL_COMPILE_STATUS through glGetShaderiv,
  // with the text in glGetShaderInfoLog; linking works the same way through glGetProgramiv.
  PFNGLCOMPILESHADERPROC glCompileShader_ = nullptr;
  PFNGLCOMPRESSEDTEXIMAGE2DPROC glCompressedTexImage2D_ = nullptr;
  PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC glCompressedTexSubImage2D_ = nullptr;
  PFNGLCOPYTEXIMAGE2DPROC glCopyTexImage2D_ = nullptr;
  PFNGLCOPYTEXSUBIMAGE2DPROC glCopyTexSubImage2D_ = nullptr;
  PFNGLCREATEPROGRAMPROC glCreateProgram_ = nullptr;
  PFNGLCREATESHADERPROC glCreateShader_ = nullptr;
  PFNGLCULLFACEPROC glCullFace_ = nullptr;
  PFNGLDELETEBUFFERSPROC glDeleteBuffers_ = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers_ = nullptr;
  PFNGLDELETEPROGRAMPROC glDeleteProgram_ = nullptr;
  PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers_ = nullptr;
  // A shader still attached to a program is only marked, and goes away once it is detached or the
  // program is deleted. It can thus be deleted right after a successful link.
  PFNGLDELETESHADERPROC glDeleteShader_ = nullptr;
  PFNGLDELETETEXTURESPROC glDeleteTextures_ = nullptr;
  PFNGLDEPTHFUNCPROC glDepthFunc_ = nullptr;
  // Also gates glClear of the depth buffer, so a pass that turns depth writes off for blended
  // objects has to turn them on again before the next depth clear.
  PFNGLDEPTHMASKPROC glDepthMask_ = nullptr;
  PFNGLDEPTHRANGEFPROC glDepthRangef_ = nullptr;
  PFNGLDETACHSHADERPROC glDetachShader_ = nullptr;
  PFNGLDISABLEPROC glDisable_ = nullptr;
  PFNGLDISABLEVERTEXATTRIBARRAYPROC glDisableVertexAttribArray_ = nullptr;
  PFNGLDRAWARRAYSPROC glDrawArrays_ = nullptr;
  // With an index buffer bound the last argument is a byte offset passed as a pointer, not an
  // address: starting at index 6 of 16-bit indices means offset 12.
  PFNGLDRAWELEMENTSPROC glDrawElements_ = nullptr;
  PFNGLENABLEPROC glEnable_ = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray_ = nullptr;
  PFNGLFINISHPROC glFinish_ = nullptr;
  PFNGLFLUSHPROC glFlush_ = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer_ = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC glFramebufferTexture2D_ = nullptr;
  // Winding is judged after the transform, so a model matrix with a negative determinant, such as
  // a scale of (-1, 1, 1), turns front faces into back faces for culling.
  PFNGLFRONTFACEPROC glFrontFace_ = nullptr;
  PFNGLGENBUFFERSPROC glGenBuffers_ = nullptr;
  PFNGLGENERATEMIPMAPPROC glGenerateMipmap_ = nullptr;
  PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers_ = nullptr;
  PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers_ = nullptr;
  PFNGLGENTEXTURESPROC glGenTextures_ = nullptr;
  PFNGLGETACTIVEATTRIBPROC glGetActiveAttrib_ = nullptr;
  PFNGLGETACTIVEUNIFORMPROC glGetActiveUniform_ = nullptr;
  PFNGLGETATTACHEDSHADERSPROC glGetAttachedShaders_ = nullptr;
  PFNGLGETATTRIBLOCATIONPROC glGetAttribLocation_ = nullptr;
  PFNGLGETBOOLEANVPROC glGetBooleanv_ = nullptr;
  PFNGLGETBUFFERPARAMETERIVPROC glGetBufferParameteriv_ = nullptr;
  // Hands back one recorded error and clears it, and an error may come from any earlier call.
  // Emptying it before the call under test keeps old errors from being blamed on that call.
  PFNGLGETERRORPROC glGetError_ = nullptr;
  PFNGLGETFLOATVPROC glGetFloatv_ = nullptr;
  PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC glGetFramebufferAttachmentParameteriv_ = nullptr;
  PFNGLGETINTEGERVPROC glGetIntegerv_ = nullptr;
  PFNGLGETPROGRAMIVPROC glGetProgramiv_ = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog_ = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC glGetRenderbufferParameteriv_ = nullptr;
  PFNGLGETSHADERIVPROC glGetShaderiv_ = nullptr;
  PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog_ = nullptr;
  PFNGLGETSHADERPRECISIONFORMATPROC glGetShaderPrecisionFormat_ = nullptr;
  PFNGLGETSHADERSOURCEPROC glGetShaderSource_ = nullptr;
  // GL_EXTENSIONS is not accepted here by a desktop core context; glGetStringi with
  // GL_NUM_EXTENSIONS lists them on both kinds of context.
  PFNGLGETSTRINGPROC glGetString_ = nullptr;
  PFNGLGETTEXPARAMETERFVPROC glGetTexParameterfv_ = nullptr;
  PFNGLGETTEXPARAMETERIVPROC glGetTexParameteriv_ = nullptr;
  PFNGLGETUNIFORMFVPROC glGetUniformfv_ = nullptr;
  PFNGLGETUNIFORMIVPROC glGetUniformiv_ = nullptr;
  // Valid only for a linked program, and a new link may move locations. It gives -1 for a uniform
  // the compiler dropped as unused, and the glUniform calls silently ignore -1, so a misspelt name
  // looks like a value with no effect.
  PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation_ = nullptr;
  PFNGLGETVERTEXATTRIBFVPROC glGetVertexAttribfv_ = nullptr;
  PFNGLGETVERTEXATTRIBIVPROC glGetVertexAttribiv_ = nullptr;
  PFNGLGETVERTEXATTRIBPOINTERVPROC glGetVertexAttribPointerv_ = nullptr;
  PFNGLHINTPROC glHint_ = nullptr;
  PFNGLISBUFFERPROC glIsBuffer_ = nullptr;
  PFNGLISENABLEDPROC glIsEnabled_ = nullptr;
  PFNGLISFRAMEBUFFERPROC glIsFramebuffer_ = nullptr;
  PFNGLISPROGRAMPROC glIsProgram_ = nullptr;
  PFNGLISRENDERBUFFERPROC glIsRenderbuffer_ = nullptr;
  PFNGLISSHADERPROC glIsShader_ = nullptr;
  PFNGLISTEXTUREPROC glIsTexture_ = nullptr;
  PFNGLLINEWIDTHPROC glLineWidth_ = nullptr;
  PFNGLLINKPROGRAMPROC glLinkProgram_ = nullptr;
  // Rows are taken to start on multiples of GL_UNPACK_ALIGNMENT, 4 by default. A 3-pixel RGB row
  // is 9 bytes but is read as 12, which skews tightly packed images unless the alignment is set to
  // 1. The setting stays until changed.
  PFNGLPIXELSTOREIPROC glPixelStorei_ = nullptr;
  // Works only while GL_POLYGON_OFFSET_FILL is enabled, and negative values pull a surface towards
  // the viewer. This is the kind of depth offset that QuadBatch::decal asks for, which keeps a
  // quad lying on a wall from flickering against it.
  PFNGLPOLYGONOFFSETPROC glPolygonOffset_ = nullptr;
  // Without a pixel pack buffer bound this waits for the GPU to finish the drawing it reads. Rows
  // arrive bottom first, so an image stored top-down has to be flipped.
  PFNGLREADPIXELSPROC glReadPixels_ = nullptr;
  PFNGLRELEASESHADERCOMPILERPROC glReleaseShaderCompiler_ = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage_ = nullptr;
  PFNGLSAMPLECOVERAGEPROC glSampleCoverage_ = nullptr;
  // Measured from the bottom left, like glViewport, and without effect until GL_SCISSOR_TEST is
  // enabled.
  PFNGLSCISSORPROC glScissor_ = nullptr;
  PFNGLSHADERBINARYPROC glShaderBinary_ = nullptr;
  PFNGLSHADERSOURCEPROC glShaderSource_ = nullptr;
  PFNGLSTENCILFUNCPROC glStencilFunc_ = nullptr;
  PFNGLSTENCILFUNCSEPARATEPROC glStencilFuncSeparate_ = nullptr;
  PFNGLSTENCILMASKPROC glStencilMask_ = nullptr;
  PFNGLSTENCILMASKSEPARATEPROC glStencilMaskSeparate_ = nullptr;
  PFNGLSTENCILOPPROC glStencilOp_ = nullptr;
  PFNGLSTENCILOPSEPARATEPROC glStencilOpSeparate_ = nullptr;
  // ES 3.0 takes a fixed list of internal format, format and type combinations and does not
  // convert as desktop GL does. A combination that works on desktop can therefore be an error on
  // ES.
  PFNGLTEXIMAGE2DPROC glTexImage2D_ = nullptr;
  PFNGLTEXPARAMETERFPROC glTexParameterf_ = nullptr;
  PFNGLTEXPARAMETERFVPROC glTexParameterfv_ = nullptr;
  // The default minifying filter expects mipmaps. A texture with only level 0 is incomplete and
  // does not sample its image until the filter is GL_LINEAR or GL_NEAREST, GL_TEXTURE_MAX_LEVEL is
  // lowered or glGenerateMipmap has run.
  PFNGLTEXPARAMETERIPROC glTexParameteri_ = nullptr;
  PFNGLTEXPARAMETERIVPROC glTexParameteriv_ = nullptr;
  PFNGLTEXSUBIMAGE2DPROC glTexSubImage2D_ = nullptr;
  // The glUniform calls write to the program currently in use, and the value stays with that
  // program. Each compiled shader variant thus needs its own copy of a value, set after its
  // glUseProgram.
  PFNGLUNIFORM1FPROC glUniform1f_ = nullptr;
  PFNGLUNIFORM1FVPROC glUniform1fv_ = nullptr;
  // Also the call for samplers, which take a texture unit's index and not a texture name: 2 for a
  // texture bound under GL_TEXTURE2.
  PFNGLUNIFORM1IPROC glUniform1i_ = nullptr;
  PFNGLUNIFORM1IVPROC glUniform1iv_ = nullptr;
  PFNGLUNIFORM2FPROC glUniform2f_ = nullptr;
  PFNGLUNIFORM2FVPROC glUniform2fv_ = nullptr;
  PFNGLUNIFORM2IPROC glUniform2i_ = nullptr;
  PFNGLUNIFORM2IVPROC glUniform2iv_ = nullptr;
  PFNGLUNIFORM3FPROC glUniform3f_ = nullptr;
  PFNGLUNIFORM3FVPROC glUniform3fv_ = nullptr;
  PFNGLUNIFORM3IPROC glUniform3i_ = nullptr;
  PFNGLUNIFORM3IVPROC glUniform3iv_ = nullptr;
  PFNGLUNIFORM4FPROC glUniform4f_ = nullptr;
  // The count is in vectors, not floats. A joint array laid out as in InstanceBatch::jointRows,
  // three rows to a joint, is 60 for 20 joints, though it covers 240 floats.
  PFNGLUNIFORM4FVPROC glUniform4fv_ = nullptr;
  PFNGLUNIFORM4IPROC glUniform4i_ = nullptr;
  PFNGLUNIFORM4IVPROC glUniform4iv_ = nullptr;
  PFNGLUNIFORMMATRIX2FVPROC glUniformMatrix2fv_ = nullptr;
  PFNGLUNIFORMMATRIX3FVPROC glUniformMatrix3fv_ = nullptr;
  // glm stores matrices by column, as GL expects, so a glm::mat4 goes up with transpose set to
  // GL_FALSE.
  PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv_ = nullptr;
  PFNGLUSEPROGRAMPROC glUseProgram_ = nullptr;
  PFNGLVALIDATEPROGRAMPROC glValidateProgram_ = nullptr;
  PFNGLVERTEXATTRIB1FPROC glVertexAttrib1f_ = nullptr;
  PFNGLVERTEXATTRIB1FVPROC glVertexAttrib1fv_ = nullptr;
  PFNGLVERTEXATTRIB2FPROC glVertexAttrib2f_ = nullptr;
  PFNGLVERTEXATTRIB2FVPROC glVertexAttrib2fv_ = nullptr;
  PFNGLVERTEXATTRIB3FPROC glVertexAttrib3f_ = nullptr;
  PFNGLVERTEXATTRIB3FVPROC glVertexAttrib3fv_ = nullptr;
  PFNGLVERTEXATTRIB4FPROC glVertexAttrib4f_ = nullptr;
  PFNGLVERTEXATTRIB4FVPROC glVertexAttrib4fv_ = nullptr;
  // Records the buffer bound to GL_ARRAY_BUFFER at the time of the call, so that buffer has to be
  // bound first. Integers reach the shader as floats: a packed colour such as QuadVertex::rgba
  // fits four GL_UNSIGNED_BYTE components with normalizing on, where 255 becomes 1.0, and red in
  // the low byte comes first on a little-endian machine.
  PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer_ = nullptr;
  // GL counts y from the bottom while CameraView::pixelRect counts from the top. On a
  // 720-pixel-high target, a rectangle 200 high starting 100 below the top begins at y = 720 - 100
  // - 200 = 420.
  PFNGLVIEWPORTPROC glViewport_ = nullptr;
  // From here on the members are the functions that ES 3.0 added; those above are older. The
  // macros below keep the same order.
  PFNGLREADBUFFERPROC glReadBuffer_ = nullptr;
  PFNGLDRAWRANGEELEMENTSPROC glDrawRangeElements_ = nullptr;
  PFNGLTEXIMAGE3DPROC glTexImage3D_ = nullptr;
  PFNGLTEXSUBIMAGE3DPROC glTexSubImage3D_ = nullptr;
  PFNGLCOPYTEXSUBIMAGE3DPROC glCopyTexSubImage3D_ = nullptr;
  PFNGLCOMPRESSEDTEXIMAGE3DPROC glCompressedTexImage3D_ = nullptr;
  PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC glCompressedTexSubImage3D_ = nullptr;
  PFNGLGENQUERIESPROC glGenQueries_ = nullptr;
  PFNGLDELETEQUERIESPROC glDeleteQueries_ = nullptr;
  PFNGLISQUERYPROC glIsQuery_ = nullptr;
  PFNGLBEGINQUERYPROC glBeginQuery_ = nullptr;
  PFNGLENDQUERYPROC glEndQuery_ = nullptr;
  PFNGLGETQUERYIVPROC glGetQueryiv_ = nullptr;
  // Asking for GL_QUERY_RESULT blocks until the GPU has the answer. Polling
  // GL_QUERY_RESULT_AVAILABLE first, a frame or more later, avoids that stall.
  PFNGLGETQUERYOBJECTUIVPROC glGetQueryObjectuiv_ = nullptr;
  // GL_FALSE means the contents were lost while mapped and have to be written again. The mapped
  // pointer is invalid from here on.
  PFNGLUNMAPBUFFERPROC glUnmapBuffer_ = nullptr;
  PFNGLGETBUFFERPOINTERVPROC glGetBufferPointerv_ = nullptr;
  // In ES 3.0, entry i for a framebuffer object may only be GL_NONE or GL_COLOR_ATTACHMENTi;
  // desktop GL lets attachments be reordered.
  PFNGLDRAWBUFFERSPROC glDrawBuffers_ = nullptr;
  PFNGLUNIFORMMATRIX2X3FVPROC glUniformMatrix2x3fv_ = nullptr;
  PFNGLUNIFORMMATRIX3X2FVPROC glUniformMatrix3x2fv_ = nullptr;
  PFNGLUNIFORMMATRIX2X4FVPROC glUniformMatrix2x4fv_ = nullptr;
  PFNGLUNIFORMMATRIX4X2FVPROC glUniformMatrix4x2fv_ = nullptr;
  PFNGLUNIFORMMATRIX3X4FVPROC glUniformMatrix3x4fv_ = nullptr;
  PFNGLUNIFORMMATRIX4X3FVPROC glUniformMatrix4x3fv_ = nullptr;
  // Copies from the read framebuffer to the draw framebuffer and is cut by the scissor. Resolving
  // a multisampled source needs source and destination rectangles of equal size, so scaling takes
  // a second blit.
  PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer_ = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC glRenderbufferStorageMultisample_ = nullptr;
  PFNGLFRAMEBUFFERTEXTURELAYERPROC glFramebufferTextureLayer_ = nullptr;
  PFNGLMAPBUFFERRANGEPROC glMapBufferRange_ = nullptr;
  PFNGLFLUSHMAPPEDBUFFERRANGEPROC glFlushMappedBufferRange_ = nullptr;
  // Desktop core has no usable default vertex array: with 0 bound, setting attributes or drawing
  // is an error, though ES 3.0 allows it. Code for both has to keep a generated one bound.
  PFNGLBINDVERTEXARRAYPROC glBindVertexArray_ = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays_ = nullptr;
  PFNGLGENVERTEXARRAYSPROC glGenVertexArrays_ = nullptr;
  PFNGLISVERTEXARRAYPROC glIsVertexArray_ = nullptr;
  PFNGLGETINTEGERI_VPROC glGetIntegeri_v_ = nullptr;
  PFNGLBEGINTRANSFORMFEEDBACKPROC glBeginTransformFeedback_ = nullptr;
  PFNGLENDTRANSFORMFEEDBACKPROC glEndTransformFeedback_ = nullptr;
  // For uniform buffers the offset must be a multiple of GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT. Where
  // that is 256, blocks of 80 bytes have to start at 0, 256, 512 and so on.
  PFNGLBINDBUFFERRANGEPROC glBindBufferRange_ = nullptr;
  PFNGLBINDBUFFERBASEPROC glBindBufferBase_ = nullptr;
  // Takes effect at the next glLinkProgram, so it has to come before the link.
  PFNGLTRANSFORMFEEDBACKVARYINGSPROC glTransformFeedbackVaryings_ = nullptr;
  PFNGLGETTRANSFORMFEEDBACKVARYINGPROC glGetTransformFeedbackVarying_ = nullptr;
  // Keeps integers as integers for int and uint shader inputs; glVertexAttribPointer would feed
  // them as floats, which such inputs cannot read.
  PFNGLVERTEXATTRIBIPOINTERPROC glVertexAttribIPointer_ = nullptr;
  PFNGLGETVERTEXATTRIBIIVPROC glGetVertexAttribIiv_ = nullptr;
  PFNGLGETVERTEXATTRIBIUIVPROC glGetVertexAttribIuiv_ = nullptr;
  PFNGLVERTEXATTRIBI4IPROC glVertexAttribI4i_ = nullptr;
  PFNGLVERTEXATTRIBI4UIPROC glVertexAttribI4ui_ = nullptr;
  PFNGLVERTEXATTRIBI4IVPROC glVertexAttribI4iv_ = nullptr;
  PFNGLVERTEXATTRIBI4UIVPROC glVertexAttribI4uiv_ = nullptr;
  PFNGLGETUNIFORMUIVPROC glGetUniformuiv_ = nullptr;
  PFNGLGETFRAGDATALOCATIONPROC glGetFragDataLocation_ = nullptr;
  PFNGLUNIFORM1UIPROC glUniform1ui_ = nullptr;
  PFNGLUNIFORM2UIPROC glUniform2ui_ = nullptr;
  PFNGLUNIFORM3UIPROC glUniform3ui_ = nullptr;
  PFNGLUNIFORM4UIPROC glUniform4ui_ = nullptr;
  PFNGLUNIFORM1UIVPROC glUniform1uiv_ = nullptr;
  PFNGLUNIFORM2UIVPROC glUniform2uiv_ = nullptr;
  PFNGLUNIFORM3UIVPROC glUniform3uiv_ = nullptr;
  PFNGLUNIFORM4UIVPROC glUniform4uiv_ = nullptr;
  PFNGLCLEARBUFFERIVPROC glClearBufferiv_ = nullptr;
  PFNGLCLEARBUFFERUIVPROC glClearBufferuiv_ = nullptr;
  PFNGLCLEARBUFFERFVPROC glClearBufferfv_ = nullptr;
  PFNGLCLEARBUFFERFIPROC glClearBufferfi_ = nullptr;
  PFNGLGETSTRINGIPROC glGetStringi_ = nullptr;
  PFNGLCOPYBUFFERSUBDATAPROC glCopyBufferSubData_ = nullptr;
  PFNGLGETUNIFORMINDICESPROC glGetUniformIndices_ = nullptr;
  PFNGLGETACTIVEUNIFORMSIVPROC glGetActiveUniformsiv_ = nullptr;
  PFNGLGETUNIFORMBLOCKINDEXPROC glGetUniformBlockIndex_ = nullptr;
  PFNGLGETACTIVEUNIFORMBLOCKIVPROC glGetActiveUniformBlockiv_ = nullptr;
  PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC glGetActiveUniformBlockName_ = nullptr;
  // ES 3.0 shaders cannot state a block's binding point themselves, so it is set here after each
  // link, which resets it to 0.
  PFNGLUNIFORMBLOCKBINDINGPROC glUniformBlockBinding_ = nullptr;
  PFNGLDRAWARRAYSINSTANCEDPROC glDrawArraysInstanced_ = nullptr;
  // Draws one mesh many times in one call, which is what InstanceBatch::models is laid out for:
  // 250 matrices become an instance count of 250 and one draw call.
  PFNGLDRAWELEMENTSINSTANCEDPROC glDrawElementsInstanced_ = nullptr;
  // Fits FrameFences::Api::insert, since a GLsync is a pointer and a failure gives null, which
  // EndFrame does not queue. With depth 2, the first EndFrame leaves one fence queued; the second
  // makes two, so the older is waited on and released, and one remains.
  PFNGLFENCESYNCPROC glFenceSync_ = nullptr;
  PFNGLISSYNCPROC glIsSync_ = nullptr;
  PFNGLDELETESYNCPROC glDeleteSync_ = nullptr;
  // Can return before the fence has passed, with GL_TIMEOUT_EXPIRED, so a wait that must block has
  // to check the result. GL_SYNC_FLUSH_COMMANDS_BIT sends the fence to the GPU; if it were never
  // flushed, the wait could not end.
  PFNGLCLIENTWAITSYNCPROC glClientWaitSync_ = nullptr;
  // Makes the GPU wait and returns to the CPU at once, so it cannot stand in for
  // FrameFences::Api::wait, which has to hold the CPU back.
  PFNGLWAITSYNCPROC glWaitSync_ = nullptr;
  PFNGLGETINTEGER64VPROC glGetInteger64v_ = nullptr;
  PFNGLGETSYNCIVPROC glGetSynciv_ = nullptr;
  PFNGLGETINTEGER64I_VPROC glGetInteger64i_v_ = nullptr;
  PFNGLGETBUFFERPARAMETERI64VPROC glGetBufferParameteri64v_ = nullptr;
  PFNGLGENSAMPLERSPROC glGenSamplers_ = nullptr;
  PFNGLDELETESAMPLERSPROC glDeleteSamplers_ = nullptr;
  PFNGLISSAMPLERPROC glIsSampler_ = nullptr;
  // A sampler bound to a unit overrides the filter and wrap settings of whichever texture is
  // there, until 0 is bound. It takes the unit's plain index, not GL_TEXTURE0 plus the index.
  PFNGLBINDSAMPLERPROC glBindSampler_ = nullptr;
  PFNGLSAMPLERPARAMETERIPROC glSamplerParameteri_ = nullptr;
  PFNGLSAMPLERPARAMETERIVPROC glSamplerParameteriv_ = nullptr;
  PFNGLSAMPLERPARAMETERFPROC glSamplerParameterf_ = nullptr;
  PFNGLSAMPLERPARAMETERFVPROC glSamplerParameterfv_ = nullptr;
  PFNGLGETSAMPLERPARAMETERIVPROC glGetSamplerParameteriv_ = nullptr;
  PFNGLGETSAMPLERPARAMETERFVPROC glGetSamplerParameterfv_ = nullptr;
  // A divisor of 1 steps the attribute once per instance. A mat4 input fills four locations, each
  // needing its own pointer and divisor.
  PFNGLVERTEXATTRIBDIVISORPROC glVertexAttribDivisor_ = nullptr;
  // Transform feedback objects, from here to glResumeTransformFeedback, are in ES 3.0 but not in
  // desktop 3.3 core, as are the program binary, invalidate, texture storage and internal format
  // functions after them. On desktop these depend on the driver offering more than core.
  PFNGLBINDTRANSFORMFEEDBACKPROC glBindTransformFeedback_ = nullptr;
  PFNGLDELETETRANSFORMFEEDBACKSPROC glDeleteTransformFeedbacks_ = nullptr;
  PFNGLGENTRANSFORMFEEDBACKSPROC glGenTransformFeedbacks_ = nullptr;
  PFNGLISTRANSFORMFEEDBACKPROC glIsTransformFeedback_ = nullptr;
  PFNGLPAUSETRANSFORMFEEDBACKPROC glPauseTransformFeedback_ = nullptr;
  PFNGLRESUMETRANSFORMFEEDBACKPROC glResumeTransformFeedback_ = nullptr;
  PFNGLGETPROGRAMBINARYPROC glGetProgramBinary_ = nullptr;
  PFNGLPROGRAMBINARYPROC glProgramBinary_ = nullptr;
  PFNGLPROGRAMPARAMETERIPROC glProgramParameteri_ = nullptr;
  PFNGLINVALIDATEFRAMEBUFFERPROC glInvalidateFramebuffer_ = nullptr;
  PFNGLINVALIDATESUBFRAMEBUFFERPROC glInvalidateSubFramebuffer_ = nullptr;
  // Allocates every level at once and fixes size and format, so later uploads go through
  // glTexSubImage2D and glTexImage2D becomes an error. A full chain for 1024x512 has 11 levels,
  // from 1024 halved down to 1.
  PFNGLTEXSTORAGE2DPROC glTexStorage2D_ = nullptr;
  PFNGLTEXSTORAGE3DPROC glTexStorage3D_ = nullptr;
  PFNGLGETINTERNALFORMATIVPROC glGetInternalformativ_ = nullptr;
};
// The one table shared by every file that includes this header. It is filled through Load, which
// needs a current GL context, as the lookup may depend on it.
extern Api api;

// Fills `api` through `getProc`; false with the names of missing core functions.
bool Load(void* (*getProc)(const char*), std::string& missing);

}  // namespace eng::gl

// Each macro turns the usual GL name into a table member, so glClear(mask) becomes
// ::eng::gl::api.glClear_(mask), and the leading :: makes it work in any namespace. The macros
// must follow the gl3.h include, and a header that declares gl functions itself cannot come after
// them, as its declarations would be rewritten too.
#define glActiveTexture ::eng::gl::api.glActiveTexture_
#define glAttachShader ::eng::gl::api.glAttachShader_
#define glBindAttribLocation ::eng::gl::api.glBindAttribLocation_
#define glBindBuffer ::eng::gl::api.glBindBuffer_
#define glBindFramebuffer ::eng::gl::api.glBindFramebuffer_
#define glBindRenderbuffer ::eng::gl::api.glBindRenderbuffer_
#define glBindTexture ::eng::gl::api.glBindTexture_
#define glBlendColor ::eng::gl::api.glBlendColor_
#define glBlendEquation ::eng::gl::api.glBlendEquation_
#define glBlendEquationSeparate ::eng::gl::api.glBlendEquationSeparate_
#define glBlendFunc ::eng::gl::api.glBlendFunc_
#define glBlendFuncSeparate ::eng::gl::api.glBlendFuncSeparate_
#define glBufferData ::eng::gl::api.glBufferData_
#define glBufferSubData ::eng::gl::api.glBufferSubData_
#define glCheckFramebufferStatus ::eng::gl::api.glCheckFramebufferStatus_
// The macros take no arguments, so the bare name also works as a value. That copies the pointer
// held at that moment; a copy made before Load stays null.
#define glClear ::eng::gl::api.glClear_
#define glClearColor ::eng::gl::api.glClearColor_
#define glClearDepthf ::eng::gl::api.glClearDepthf_
#define glClearStencil ::eng::gl::api.glClearStencil_
#define glColorMask ::eng::gl::api.glColorMask_
#define glCompileShader ::eng::gl::api.glCompileShader_
#define glCompressedTexImage2D ::eng::gl::api.glCompressedTexImage2D_
#define glCompressedTexSubImage2D ::eng::gl::api.glCompressedTexSubImage2D_
#define glCopyTexImage2D ::eng::gl::api.glCopyTexImage2D_
#define glCopyTexSubImage2D ::eng::gl::api.glCopyTexSubImage2D_
#define glCreateProgram ::eng::gl::api.glCreateProgram_
#define glCreateShader ::eng::gl::api.glCreateShader_
#define glCullFace ::eng::gl::api.glCullFace_
#define glDeleteBuffers ::eng::gl::api.glDeleteBuffers_
#define glDeleteFramebuffers ::eng::gl::api.glDeleteFramebuffers_
#define glDeleteProgram ::eng::gl::api.glDeleteProgram_
#define glDeleteRenderbuffers ::eng::gl::api.glDeleteRenderbuffers_
#define glDeleteShader ::eng::gl::api.glDeleteShader_
#define glDeleteTextures ::eng::gl::api.glDeleteTextures_
#define glDepthFunc ::eng::gl::api.glDepthFunc_
#define glDepthMask ::eng::gl::api.glDepthMask_
#define glDepthRangef ::eng::gl::api.glDepthRangef_
#define glDetachShader ::eng::gl::api.glDetachShader_
#define glDisable ::eng::gl::api.glDisable_
#define glDisableVertexAttribArray ::eng::gl::api.glDisableVertexAttribArray_
#define glDrawArrays ::eng::gl::api.glDrawArrays_
#define glDrawElements ::eng::gl::api.glDrawElements_
#define glEnable ::eng::gl::api.glEnable_
#define glEnableVertexAttribArray ::eng::gl::api.glEnableVertexAttribArray_
#define glFinish ::eng::gl::api.glFinish_
#define glFlush ::eng::gl::api.glFlush_
#define glFramebufferRenderbuffer ::eng::gl::api.glFramebufferRenderbuffer_
#define glFramebufferTexture2D ::eng::gl::api.glFramebufferTexture2D_
#define glFrontFace ::eng::gl::api.glFrontFace_
#define glGenBuffers ::eng::gl::api.glGenBuffers_
#define glGenerateMipmap ::eng::gl::api.glGenerateMipmap_
#define glGenFramebuffers ::eng::gl::api.glGenFramebuffers_
#define glGenRenderbuffers ::eng::gl::api.glGenRenderbuffers_
#define glGenTextures ::eng::gl::api.glGenTextures_
#define glGetActiveAttrib ::eng::gl::api.glGetActiveAttrib_
#define glGetActiveUniform ::eng::gl::api.glGetActiveUniform_
#define glGetAttachedShaders ::eng::gl::api.glGetAttachedShaders_
#define glGetAttribLocation ::eng::gl::api.glGetAttribLocation_
#define glGetBooleanv ::eng::gl::api.glGetBooleanv_
#define glGetBufferParameteriv ::eng::gl::api.glGetBufferParameteriv_
#define glGetError ::eng::gl::api.glGetError_
#define glGetFloatv ::eng::gl::api.glGetFloatv_
#define glGetFramebufferAttachmentParameteriv ::eng::gl::api.glGetFramebufferAttachmentParameteriv_
#define glGetIntegerv ::eng::gl::api.glGetIntegerv_
#define glGetProgramiv ::eng::gl::api.glGetProgramiv_
#define glGetProgramInfoLog ::eng::gl::api.glGetProgramInfoLog_
#define glGetRenderbufferParameteriv ::eng::gl::api.glGetRenderbufferParameteriv_
#define glGetShaderiv ::eng::gl::api.glGetShaderiv_
#define glGetShaderInfoLog ::eng::gl::api.glGetShaderInfoLog_
#define glGetShaderPrecisionFormat ::eng::gl::api.glGetShaderPrecisionFormat_
#define glGetShaderSource ::eng::gl::api.glGetShaderSource_
#define glGetString ::eng::gl::api.glGetString_
#define glGetTexParameterfv ::eng::gl::api.glGetTexParameterfv_
#define glGetTexParameteriv ::eng::gl::api.glGetTexParameteriv_
#define glGetUniformfv ::eng::gl::api.glGetUniformfv_
#define glGetUniformiv ::eng::gl::api.glGetUniformiv_
#define glGetUniformLocation ::eng::gl::api.glGetUniformLocation_
#define glGetVertexAttribfv ::eng::gl::api.glGetVertexAttribfv_
#define glGetVertexAttribiv ::eng::gl::api.glGetVertexAttribiv_
#define glGetVertexAttribPointerv ::eng::gl::api.glGetVertexAttribPointerv_
#define glHint ::eng::gl::api.glHint_
#define glIsBuffer ::eng::gl::api.glIsBuffer_
#define glIsEnabled ::eng::gl::api.glIsEnabled_
#define glIsFramebuffer ::eng::gl::api.glIsFramebuffer_
#define glIsProgram ::eng::gl::api.glIsProgram_
#define glIsRenderbuffer ::eng::gl::api.glIsRenderbuffer_
#define glIsShader ::eng::gl::api.glIsShader_
#define glIsTexture ::eng::gl::api.glIsTexture_
#define glLineWidth ::eng::gl::api.glLineWidth_
#define glLinkProgram ::eng::gl::api.glLinkProgram_
#define glPixelStorei ::eng::gl::api.glPixelStorei_
#define glPolygonOffset ::eng::gl::api.glPolygonOffset_
#define glReadPixels ::eng::gl::api.glReadPixels_
#define glReleaseShaderCompiler ::eng::gl::api.glReleaseShaderCompiler_
#define glRenderbufferStorage ::eng::gl::api.glRenderbufferStorage_
#define glSampleCoverage ::eng::gl::api.glSampleCoverage_
#define glScissor ::eng::gl::api.glScissor_
#define glShaderBinary ::eng::gl::api.glShaderBinary_
#define glShaderSource ::eng::gl::api.glShaderSource_
#define glStencilFunc ::eng::gl::api.glStencilFunc_
#define glStencilFuncSeparate ::eng::gl::api.glStencilFuncSeparate_
#define glStencilMask ::eng::gl::api.glStencilMask_
#define glStencilMaskSeparate ::eng::gl::api.glStencilMaskSeparate_
#define glStencilOp ::eng::gl::api.glStencilOp_
#define glStencilOpSeparate ::eng::gl::api.glStencilOpSeparate_
#define glTexImage2D ::eng::gl::api.glTexImage2D_
#define glTexParameterf ::eng::gl::api.glTexParameterf_
#define glTexParameterfv ::eng::gl::api.glTexParameterfv_
#define glTexParameteri ::eng::gl::api.glTexParameteri_
#define glTexParameteriv ::eng::gl::api.glTexParameteriv_
#define glTexSubImage2D ::eng::gl::api.glTexSubImage2D_
#define glUniform1f ::eng::gl::api.glUniform1f_
#define glUniform1fv ::eng::gl::api.glUniform1fv_
#define glUniform1i ::eng::gl::api.glUniform1i_
#define glUniform1iv ::eng::gl::api.glUniform1iv_
#define glUniform2f ::eng::gl::api.glUniform2f_
#define glUniform2fv ::eng::gl::api.glUniform2fv_
#define glUniform2i ::eng::gl::api.glUniform2i_
#define glUniform2iv ::eng::gl::api.glUniform2iv_
#define glUniform3f ::eng::gl::api.glUniform3f_
#define glUniform3fv ::eng::gl::api.glUniform3fv_
#define glUniform3i ::eng::gl::api.glUniform3i_
#define glUniform3iv ::eng::gl::api.glUniform3iv_
#define glUniform4f ::eng::gl::api.glUniform4f_
#define glUniform4fv ::eng::gl::api.glUniform4fv_
#define glUniform4i ::eng::gl::api.glUniform4i_
#define glUniform4iv ::eng::gl::api.glUniform4iv_
#define glUniformMatrix2fv ::eng::gl::api.glUniformMatrix2fv_
#define glUniformMatrix3fv ::eng::gl::api.glUniformMatrix3fv_
#define glUniformMatrix4fv ::eng::gl::api.glUniformMatrix4fv_
#define glUseProgram ::eng::gl::api.glUseProgram_
#define glValidateProgram ::eng::gl::api.glValidateProgram_
#define glVertexAttrib1f ::eng::gl::api.glVertexAttrib1f_
#define glVertexAttrib1fv ::eng::gl::api.glVertexAttrib1fv_
#define glVertexAttrib2f ::eng::gl::api.glVertexAttrib2f_
#define glVertexAttrib2fv ::eng::gl::api.glVertexAttrib2fv_
#define glVertexAttrib3f ::eng::gl::api.glVertexAttrib3f_
#define glVertexAttrib3fv ::eng::gl::api.glVertexAttrib3fv_
#define glVertexAttrib4f ::eng::gl::api.glVertexAttrib4f_
#define glVertexAttrib4fv ::eng::gl::api.glVertexAttrib4fv_
#define glVertexAttribPointer ::eng::gl::api.glVertexAttribPointer_
#define glViewport ::eng::gl::api.glViewport_
#define glReadBuffer ::eng::gl::api.glReadBuffer_
#define glDrawRangeElements ::eng::gl::api.glDrawRangeElements_
#define glTexImage3D ::eng::gl::api.glTexImage3D_
#define glTexSubImage3D ::eng::gl::api.glTexSubImage3D_
#define glCopyTexSubImage3D ::eng::gl::api.glCopyTexSubImage3D_
#define glCompressedTexImage3D ::eng::gl::api.glCompressedTexImage3D_
#define glCompressedTexSubImage3D ::eng::gl::api.glCompressedTexSubImage3D_
#define glGenQueries ::eng::gl::api.glGenQueries_
#define glDeleteQueries ::eng::gl::api.glDeleteQueries_
#define glIsQuery ::eng::gl::api.glIsQuery_
#define glBeginQuery ::eng::gl::api.glBeginQuery_
#define glEndQuery ::eng::gl::api.glEndQuery_
#define glGetQueryiv ::eng::gl::api.glGetQueryiv_
#define glGetQueryObjectuiv ::eng::gl::api.glGetQueryObjectuiv_
#define glUnmapBuffer ::eng::gl::api.glUnmapBuffer_
#define glGetBufferPointerv ::eng::gl::api.glGetBufferPointerv_
#define glDrawBuffers ::eng::gl::api.glDrawBuffers_
#define glUniformMatrix2x3fv ::eng::gl::api.glUniformMatrix2x3fv_
#define glUniformMatrix3x2fv ::eng::gl::api.glUniformMatrix3x2fv_
#define glUniformMatrix2x4fv ::eng::gl::api.glUniformMatrix2x4fv_
#define glUniformMatrix4x2fv ::eng::gl::api.glUniformMatrix4x2fv_
#define glUniformMatrix3x4fv ::eng::gl::api.glUniformMatrix3x4fv_
#define glUniformMatrix4x3fv ::eng::gl::api.glUniformMatrix4x3fv_
#define glBlitFramebuffer ::eng::gl::api.glBlitFramebuffer_
#define glRenderbufferStorageMultisample ::eng::gl::api.glRenderbufferStorageMultisample_
#define glFramebufferTextureLayer ::eng::gl::api.glFramebufferTextureLayer_
#define glMapBufferRange ::eng::gl::api.glMapBufferRange_
#define glFlushMappedBufferRange ::eng::gl::api.glFlushMappedBufferRange_
#define glBindVertexArray ::eng::gl::api.glBindVertexArray_
#define glDeleteVertexArrays ::eng::gl::api.glDeleteVertexArrays_
#define glGenVertexArrays ::eng::gl::api.glGenVertexArrays_
#define glIsVertexArray ::eng::gl::api.glIsVertexArray_
// The GL name itself ends in _v here, so only the last underscore is the one added for the member.
#define glGetIntegeri_v ::eng::gl::api.glGetIntegeri_v_
#define glBeginTransformFeedback ::eng::gl::api.glBeginTransformFeedback_
#define glEndTransformFeedback ::eng::gl::api.glEndTransformFeedback_
#define glBindBufferRange ::eng::gl::api.glBindBufferRange_
#define glBindBufferBase ::eng::gl::api.glBindBufferBase_
#define glTransformFeedbackVaryings ::eng::gl::api.glTransformFeedbackVaryings_
#define glGetTransformFeedbackVarying ::eng::gl::api.glGetTransformFeedbackVarying_
#define glVertexAttribIPointer ::eng::gl::api.glVertexAttribIPointer_
#define glGetVertexAttribIiv ::eng::gl::api.glGetVertexAttribIiv_
#define glGetVertexAttribIuiv ::eng::gl::api.glGetVertexAttribIuiv_
#define glVertexAttribI4i ::eng::gl::api.glVertexAttribI4i_
#define glVertexAttribI4ui ::eng::gl::api.glVertexAttribI4ui_
#define glVertexAttribI4iv ::eng::gl::api.glVertexAttribI4iv_
#define glVertexAttribI4uiv ::eng::gl::api.glVertexAttribI4uiv_
#define glGetUniformuiv ::eng::gl::api.glGetUniformuiv_
#define glGetFragDataLocation ::eng::gl::api.glGetFragDataLocation_
#define glUniform1ui ::eng::gl::api.glUniform1ui_
#define glUniform2ui ::eng::gl::api.glUniform2ui_
#define glUniform3ui ::eng::gl::api.glUniform3ui_
#define glUniform4ui ::eng::gl::api.glUniform4ui_
#define glUniform1uiv ::eng::gl::api.glUniform1uiv_
#define glUniform2uiv ::eng::gl::api.glUniform2uiv_
#define glUniform3uiv ::eng::gl::api.glUniform3uiv_
#define glUniform4uiv ::eng::gl::api.glUniform4uiv_
#define glClearBufferiv ::eng::gl::api.glClearBufferiv_
#define glClearBufferuiv ::eng::gl::api.glClearBufferuiv_
#define glClearBufferfv ::eng::gl::api.glClearBufferfv_
#define glClearBufferfi ::eng::gl::api.glClearBufferfi_
#define glGetStringi ::eng::gl::api.glGetStringi_
#define glCopyBufferSubData ::eng::gl::api.glCopyBufferSubData_
#define glGetUniformIndices ::eng::gl::api.glGetUniformIndices_
#define glGetActiveUniformsiv ::eng::gl::api.glGetActiveUniformsiv_
#define glGetUniformBlockIndex ::eng::gl::api.glGetUniformBlockIndex_
#define glGetActiveUniformBlockiv ::eng::gl::api.glGetActiveUniformBlockiv_
#define glGetActiveUniformBlockName ::eng::gl::api.glGetActiveUniformBlockName_
#define glUniformBlockBinding ::eng::gl::api.glUniformBlockBinding_
#define glDrawArraysInstanced ::eng::gl::api.glDrawArraysInstanced_
#define glDrawElementsInstanced ::eng::gl::api.glDrawElementsInstanced_
#define glFenceSync ::eng::gl::api.glFenceSync_
#define glIsSync ::eng::gl::api.glIsSync_
// A GLsync is its own pointer type, so FrameFences, which holds void*, needs a small wrapper with
// a cast around this and the wait call.
#define glDeleteSync ::eng::gl::api.glDeleteSync_
#define glClientWaitSync ::eng::gl::api.glClientWaitSync_
#define glWaitSync ::eng::gl::api.glWaitSync_
#define glGetInteger64v ::eng::gl::api.glGetInteger64v_
#define glGetSynciv ::eng::gl::api.glGetSynciv_
#define glGetInteger64i_v ::eng::gl::api.glGetInteger64i_v_
#define glGetBufferParameteri64v ::eng::gl::api.glGetBufferParameteri64v_
#define glGenSamplers ::eng::gl::api.glGenSamplers_
#define glDeleteSamplers ::eng::gl::api.glDeleteSamplers_
#define glIsSampler ::eng::gl::api.glIsSampler_
#define glBindSampler ::eng::gl::api.glBindSampler_
#define glSamplerParameteri ::eng::gl::api.glSamplerParameteri_
#define glSamplerParameteriv ::eng::gl::api.glSamplerParameteriv_
#define glSamplerParameterf ::eng::gl::api.glSamplerParameterf_
#define glSamplerParameterfv ::eng::gl::api.glSamplerParameterfv_
#define glGetSamplerParameteriv ::eng::gl::api.glGetSamplerParameteriv_
#define glGetSamplerParameterfv ::eng::gl::api.glGetSamplerParameterfv_
#define glVertexAttribDivisor ::eng::gl::api.glVertexAttribDivisor_
#define glBindTransformFeedback ::eng::gl::api.glBindTransformFeedback_
#define glDeleteTransformFeedbacks ::eng::gl::api.glDeleteTransformFeedbacks_
#define glGenTransformFeedbacks ::eng::gl::api.glGenTransformFeedbacks_
#define glIsTransformFeedback ::eng::gl::api.glIsTransformFeedback_
#define glPauseTransformFeedback ::eng::gl::api.glPauseTransformFeedback_
#define glResumeTransformFeedback ::eng::gl::api.glResumeTransformFeedback_
#define glGetProgramBinary ::eng::gl::api.glGetProgramBinary_
#define glProgramBinary ::eng::gl::api.glProgramBinary_
#define glProgramParameteri ::eng::gl::api.glProgramParameteri_
#define glInvalidateFramebuffer ::eng::gl::api.glInvalidateFramebuffer_
#define glInvalidateSubFramebuffer ::eng::gl::api.glInvalidateSubFramebuffer_
#define glTexStorage2D ::eng::gl::api.glTexStorage2D_
#define glTexStorage3D ::eng::gl::api.glTexStorage3D_
// None of these names is undefined again, so they stay replaced for the rest of each source file
// that includes this header, even as names of locals or members.
#define glGetInternalformativ ::eng::gl::api.glGetInternalformativ_
