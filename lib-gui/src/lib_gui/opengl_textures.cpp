// The OpenGL side of the texture registry.
#include <GL/gl.h>

#include "lib_gui/textures.hpp"

namespace lib_gui {
namespace {

// Uses one name space for textures and failures: `create` returns the GL texture name, or 0 when
// nothing was made. A GL context must be current from construction on, because the constructor
// already queries it.
class OpenGlTextures final : public TextureBackend {
public:
    OpenGlTextures() {
        GLint max_size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
        // If the query fails, `max_size` keeps its 0, and 0 is then reported as the limit.
        max_size_ = max_size > 0 ? static_cast<std::uint32_t>(max_size) : 0;
    }

    std::uint64_t create(std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgba) override {
        // The caller's 2D binding is put back below, on success and failure alike, so creating a
        // texture does not disturb drawing in progress.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        if (texture == 0) return 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        // GL's default minification filter expects mipmaps, and just level 0 is uploaded here;
        // without this line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Row length 0 makes GL use `width` as the row stride, whatever other code in this context
        // had set.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // Drains errors left by earlier calls, so that the check after the upload sees its own.
        while (glGetError() != GL_NO_ERROR) {
        }
        // `rgba` must hold width * height * 4 bytes, for example 16 for a 2 by 2 image.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const bool failed = glGetError() != GL_NO_ERROR;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
        if (failed) {
            glDeleteTextures(1, &texture);
            return 0;
        }
        return texture;
    }

    void destroy(std::uint64_t texture) override {
        const auto name = static_cast<GLuint>(texture);
        // GL ignores the name 0, so the result of a failed `create` can be passed here.
        glDeleteTextures(1, &name);
    }

    std::uint32_t max_texture_size() const override { return max_size_; }

private:
    std::uint32_t max_size_ = 0;
};

}  // namespace

std::unique_ptr<TextureBackend> make_opengl_texture_backend() { return std::make_unique<OpenGlTextures>(); }

}  // namespace lib_gui
