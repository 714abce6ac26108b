// The OpenGL side of the texture registry.
#include <GL/gl.h>

#include "lib_gui/toolkit/textures.hpp"

namespace lib_gui {
namespace {

// Binds a texture for the length of a scope, then restores the binding and the
// unpack state that was there before.
class BoundGlTexture {
public:
    explicit BoundGlTexture(GLuint texture) {
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length_);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows of whole RGBA pixels, tightly packed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    ~BoundGlTexture() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length_);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_));
    }
    BoundGlTexture(const BoundGlTexture&) = delete;
    BoundGlTexture& operator=(const BoundGlTexture&) = delete;

private:
    GLint previous_ = 0;
    GLint alignment_ = 4;
    GLint row_length_ = 0;
};

class OpenGlTextures final : public TextureBackend {
public:
    OpenGlTextures() {
        GLint max_size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
        max_size_ = max_size > 0 ? static_cast<std::uint32_t>(max_size) : 0;
    }

    std::uint64_t create(std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgba) override {
        return make(width, height, rgba.data());
    }

    void destroy(std::uint64_t texture) override {
        const auto name = static_cast<GLuint>(texture);
        glDeleteTextures(1, &name);
    }

    std::uint32_t max_texture_size() const override { return max_size_; }

    bool writes_rows() const override { return true; }

    std::uint64_t create_empty(std::uint32_t width, std::uint32_t height) override {
        return make(width, height, nullptr);
    }

    bool write_rows(std::uint64_t texture, std::uint32_t first_row, const PixelRows& rows) override {
        // RGBA rows, or 8-bit RGB rows that the graphics system widens to opaque RGBA; each
        // row `stride` bytes after the one before (a whole number of pixels).
        const bool rgb = rows.channels == 3;
        if ((!rgb && rows.channels != 4) || rows.rows == 0 || rows.stride % rows.channels != 0 ||
            rows.stride < std::size_t{rows.width} * rows.channels ||
            rows.bytes.size() < rows.stride * (rows.rows - 1) + std::size_t{rows.width} * rows.channels) {
            return false;
        }
        BoundGlTexture bound(static_cast<GLuint>(texture));
        if (rgb) glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const auto row_length = static_cast<GLint>(rows.stride / rows.channels);
        if (row_length != static_cast<GLint>(rows.width)) glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(first_row), static_cast<GLsizei>(rows.width),
                        static_cast<GLsizei>(rows.rows), rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, rows.bytes.data());
        return glGetError() == GL_NO_ERROR;
    }

private:
    // A texture with linear filtering, clamped edges and no mipmaps; `rgba` null leaves
    // its content to be written later.
    std::uint64_t make(std::uint32_t width, std::uint32_t height, const std::uint8_t* rgba) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        if (texture == 0) return 0;
        bool failed = false;
        {
            BoundGlTexture bound(texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // One level: no mipmaps are made or sampled.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            failed = glGetError() != GL_NO_ERROR;
        }
        if (failed) {
            glDeleteTextures(1, &texture);
            return 0;
        }
        return texture;
    }

    std::uint32_t max_size_ = 0;
};

}  // namespace

std::unique_ptr<TextureBackend> make_opengl_texture_backend() { return std::make_unique<OpenGlTextures>(); }

}  // namespace lib_gui
