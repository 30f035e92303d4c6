/*
 * Runs textures through their whole life: image files are written to a temporary folder, loaded by
 * name, uploaded to GL, applied, and checked through drawn pixels or GL queries. Loading fills a
 * texture's pixels in memory; the GL object comes from TexUpload, and until then TexApply has
 * nothing to bind. Single loads are shared and counted, so each successful one is paired with a
 * TexFree. The folder and the extension are module state that outlives a test, so the fixture sets
 * both before each one.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gwlib/src/gfx.h"
#include "gwlib/src/prim.h"
#include "gwlib/src/tex.h"
#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/texfile.h"

namespace {
// Pixels read back are 0xRRGGBB, while ToolSolidImage takes 0xRRGGBBAA: 0x0000FFFF there is opaque
// blue, not cyan.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// 2 x 2 texels: red, green on the first row; blue, white on the second.
ToolImage Quadrants() {
    ToolImage im = ToolSolidImage(2, 2, 0);
    im.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return im;
}

// The values follow the member order of TextureSet. Nearest filtering keeps the edges between
// texels sharp, so that a sampled pixel has exactly one texel's colour.
TextureSet SetOf(Texture** list, int count) {
    return {list, count, GL_ALWAYS, 0, GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, 0, 1,
            kIdentityTransform};
}

GLint BoundTexture() {
    // Starts at a value that is no texture name, so a failed query cannot pass for "nothing
    // bound", which is 0.
    GLint id = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
    return id;
}

class TexTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Set again for each test because FileNameUsesTheModuleExtension leaves "gwt" behind.
        TexSetExtension("tex");
        TexSetFolder((dir_.path() + "/").c_str());
    }
    void Write(const std::string& name, const ToolImage& im) {
        ASSERT_TRUE(ToolWriteTexture(dir_ / name, im));
    }
    // A white quad over (0,0)..(200,200) with the whole texture, textured.
    void DrawTexturedQuad(const TextureSet* set, int index) {
        ClearBlack();
        // The polygon call takes no texture, so the one to draw with has to be bound first.
        TexApply(set, index);
        const float xyz[12] = {0, 0, 0, 200, 0, 0, 200, 200, 0, 0, 200, 0};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // White vertices leave the texel colours unchanged.
        const float rgba[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        const PrimArray a = {4, xyz, rgba, uv};
        PrimDraw2DPolygon(&a, -1, kPrimNoDepth | kPrimTextured);
    }
    TempDir dir_;
};

TEST_F(TexTest, TexturedQuadShowsTheWrittenTexture) {
    Write("quad.tex", Quadrants());
    Texture* t = TexLoad("quad");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->format, unsigned(GL_RGBA));
    TexUpload(t);
    ASSERT_NE(t->glId, kTexNoId);
    Texture* list[1] = {t};
    const TextureSet set = SetOf(list, 1);
    DrawTexturedQuad(&set, 0);
    // Each of the 2 x 2 texels covers 100 x 100 pixels of the quad, so the probes at 50 and 150
    // fall on texel centres, far from any edge.
    EXPECT_EQ(PixelTop(50, 50), kRed);  // first row at the top
    EXPECT_EQ(PixelTop(150, 50), kGreen);
    EXPECT_EQ(PixelTop(50, 150), kBlue);
    EXPECT_EQ(PixelTop(150, 150), kWhite);
    // The kept pixels re-create the texture after an unload.
    TexUnload(t);
    EXPECT_EQ(t->glId, kTexNoId);
    TexUpload(t);
    DrawTexturedQuad(&set, 0);
    EXPECT_EQ(PixelTop(150, 50), kGreen);
    TexFree(t);
}

// "a.bmp" and "..a.tex" both reduce to the name "a", so the second load returns the first texture
// with its count raised to 2. Only the free that brings the count to 0 deletes the GL object.
TEST_F(TexTest, SharedByBaseNameAndFolder) {
    Write("a.tex", ToolSolidImage(4, 4, 0xFF0000FF));
    Texture* first = TexLoad("a.bmp");
    Texture* second = TexLoad("..a.tex");  // leading dots are skipped
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->refCount, 2);
    EXPECT_STREQ(first->name, "a");
    TexUpload(first);
    TexUpload(second);  // already has its object
    // Copied out because the texture must not be read after its last TexFree, while the GL name
    // can still be queried.
    const GLuint id = first->glId;
    EXPECT_TRUE(glIsTexture(id));
    TexFree(second);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_EQ(first->refCount, 1);
    TexFree(first);
    EXPECT_FALSE(glIsTexture(id));
    // Gone from the list: the next load reads the file again.
    Texture* again = TexLoad("a");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->refCount, 1);
    TexFree(again);
}

// Folder spellings that differ in case, in slash direction or by a "." step count as one folder,
// so a and b are the same texture. The equally named file in "other" shows that the base name
// alone is not enough to share.
TEST_F(TexTest, FoldersShareWhenTheyNameOneFolder) {
    std::filesystem::create_directories(dir_.path() + "/Data/TEX");
    std::filesystem::create_directories(dir_.path() + "/other");
    ASSERT_TRUE(ToolWriteTexture(dir_ / "Data/TEX/b.tex", ToolSolidImage(2, 2, 0xFFFFFFFF)));
    ASSERT_TRUE(ToolWriteTexture(dir_ / "other/b.tex", ToolSolidImage(2, 2, 0xFFFFFFFF)));
    TexSetFolder((dir_.path() + "/DATA\\TEX\\").c_str());
    Texture* a = TexLoad("b");
    TexSetFolder((dir_.path() + "/.\\Data\\tex\\").c_str());
    Texture* b = TexLoad("b");
    TexSetFolder((dir_.path() + "/other/").c_str());
    Texture* c = TexLoad("b");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, c);
    TexFree(a);
    TexFree(b);
    TexFree(c);
}

TEST_F(TexTest, FileNameUsesTheModuleExtension) {
    Write("e.gwt", ToolSolidImage(2, 2, 0xFFFFFFFF));
    // The extension in the argument is dropped and the module's is added, so the existing e.gwt is
    // not found here.
    EXPECT_EQ(TexLoad("e.gwt"), nullptr);  // reads e.tex
    TexSetExtension("gwt");
    Texture* t = TexLoad("e.tex");
    EXPECT_NE(t, nullptr);
    TexFree(t);
    EXPECT_EQ(TexLoad(""), nullptr);
    // Skipping the leading dots leaves no name to load.
    EXPECT_EQ(TexLoad("..."), nullptr);
    EXPECT_EQ(TexLoad(nullptr), nullptr);
}

// The header holds little-endian 32-bit words: width at byte 0, height at 4, format at 8, type at
// 12 and data size at 16. Setting byte 2 turns the width 0x40 into 0x10040, or 65600, whose low 16
// bits are 64 again, so the pixel data still fits.
TEST_F(TexTest, WidthKeepsItsLow16Bits) {
    ToolImage im = ToolSolidImage(64, 1, 0xFFFFFFFF);
    std::vector<uint8_t> bytes = ToolEncodeTexture(im);
    bytes[2] = 1;  // width 0x00010040
    ASSERT_TRUE(ToolWriteBytes(dir_ / "w.tex", bytes));
    Texture* t = TexLoad("w");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 64);
    TexFree(t);
}

TEST_F(TexTest, BadFilesLoadAsMissing) {
    const std::vector<uint8_t> good = ToolEncodeTexture(ToolSolidImage(4, 4, 0xFFFFFFFF));
    // Returns a copy with the word at byte offset `at` replaced, low byte first. Taking the bytes
    // by value leaves `good` untouched and lets calls nest to change two fields.
    const auto word = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = good;
    cut.resize(good.size() - 1);
    // The good image needs 4 x 4 x 4 = 64 data bytes, so a size of 63 is one short. The absurd
    // size needs 65535 x 65535 x 4 bytes, which wraps to -524284 in signed 32 bits and would pass
    // a careless size check. Likewise 0x7FFFFFFF overflows once an offset is added to it. A width
    // of 0x10000 is zero after the cut to 16 bits.
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"data size too small", word(word(good, 16, 63), 0, 4)},
        {"absurd size", word(word(good, 0, 0xFFFF), 4, 0xFFFF)},
        {"data past the end", word(good, 16, 0x7FFFFFFF)},
        {"pixels cut short", cut},
        {"unknown format", word(good, 8, 0x80E1)},  // BGRA is no internal format
        {"colour index", word(good, 8, GL_COLOR_INDEX)},
        {"unknown type", word(good, 12, GL_FLOAT)},
        {"zero width", word(good, 0, 0x10000)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ToolWriteBytes(dir_ / "bad.tex", c.bytes));
        Texture* t = TexLoad("bad");
        EXPECT_EQ(t, nullptr) << c.what;
        // Null when the case passes, which TexFree has to accept. A case that loaded by mistake
        // must be freed, or the next one would get this shared "bad" instead of reading its own
        // file.
        TexFree(t);
    }
    // A larger data block than the pixels need is fine.
    std::vector<uint8_t> longer = word(good, 16, 68);
    // Supplies the 4 extra bytes that the size 68 announces; without them the data would run past
    // the end of the file.
    longer.resize(longer.size() + 4);
    ASSERT_TRUE(ToolWriteBytes(dir_ / "bad.tex", longer));
    Texture* t = TexLoad("bad");
    EXPECT_NE(t, nullptr);
    TexFree(t);
}

// Pack textures keep the extension in their name and each start with a count of 1. The caller owns
// both the textures and the array: TexFree for each entry, then delete[] for the list.
TEST_F(TexTest, PackEntriesAreNamedAfterThePackAndNotShared) {
    ASSERT_TRUE(ToolWriteTexturePack(
        dir_ / "p.tex", {ToolSolidImage(2, 2, 0xFF0000FF), ToolSolidImage(4, 2, 0x00FF00FF),
                         ToolSolidImage(2, 8, 0x0000FFFF)}));
    int32_t n = -1;
    Texture** list = TexLoadPack(&n, "p.tex");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < n; ++i) {
        ASSERT_NE(list[i], nullptr);
        EXPECT_STREQ(list[i]->name, "p.tex");
        EXPECT_EQ(list[i]->refCount, 1);
    }
    EXPECT_EQ(list[1]->width, 4);
    EXPECT_EQ(list[2]->height, 8);
    Texture* single = TexLoad("p");  // reads the first image as a texture of its own
    EXPECT_NE(single, list[0]);
    TexFree(single);
    for (int i = 0; i < n; ++i) TexFree(list[i]);
    delete[] list;

    n = -1;
    EXPECT_EQ(TexLoadPack(&n, "missing.tex"), nullptr);
    // A failed load leaves the count as the caller set it.
    EXPECT_EQ(n, -1);
}

// The file holds a good image, one with an unknown type, a blue one and a truncated one. The bad
// entry still has a valid data size, so the reader can step over it and leave a null in its place,
// keeping the blue image at index 2. The truncated last entry is not counted, which makes n 3
// rather than 4.
TEST_F(TexTest, PackDropsACutEntryAndKeepsTheIndexOfABadOne) {
    std::vector<uint8_t> bytes = ToolEncodeTexture(ToolSolidImage(2, 2, 0xFF0000FF));
    std::vector<uint8_t> bad = ToolEncodeTexture(ToolSolidImage(2, 2, 0xFF0000FF));
    // GL_FLOAT is 0x1406, stored low byte first.
    bad[12] = 0x06;  // type GL_FLOAT
    bad[13] = 0x14;
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const std::vector<uint8_t> third = ToolEncodeTexture(ToolSolidImage(2, 2, 0x0000FFFF));
    bytes.insert(bytes.end(), third.begin(), third.end());
    const std::vector<uint8_t> cut = ToolEncodeTexture(ToolSolidImage(8, 8, 0xFFFFFFFF));
    // An 8 x 8 image needs 256 data bytes, so 40 bytes cannot hold it.
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 40);
    ASSERT_TRUE(ToolWriteBytes(dir_ / "q.tex", bytes));
    int32_t n = 0;
    Texture** list = TexLoadPack(&n, "q.tex");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(n, 3);
    EXPECT_NE(list[0], nullptr);
    EXPECT_EQ(list[1], nullptr);
    ASSERT_NE(list[2], nullptr);
    // Byte 2 is the blue channel; it is 0 in the red first image, so this tells the two apart.
    EXPECT_EQ(list[2]->pixels[2], 255);  // the blue image
    for (int i = 0; i < n; ++i) TexFree(list[i]);
    delete[] list;
}

TEST_F(TexTest, ApplyBindsZeroWithoutAGlObject) {
    Write("c.tex", ToolSolidImage(2, 2, 0xFFFFFFFF));
    // Wider than any GL allows: the upload fails and leaves no object.
    ToolImage wide;
    // 65535 is the largest width that 16 bits keep, so the file loads and only the upload can
    // fail. Luminance needs one byte per texel, hence 65535 bytes.
    wide.width = 65535;
    wide.height = 1;
    wide.format = GL_LUMINANCE;
    wide.type = GL_UNSIGNED_BYTE;
    wide.pixels.assign(65535, 255);
    Write("wide.tex", wide);
    Texture* list[3] = {TexLoad("c"), TexLoad("wide"), nullptr};
    ASSERT_NE(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    TexUpload(list[0]);
    TexUpload(list[1]);
    EXPECT_EQ(list[1]->glId, kTexNoId);
    const TextureSet set = SetOf(list, 3);
    // In order: a texture whose upload failed, a null entry, an index just past the end, a
    // negative index, and no set at all.
    const struct {
        const TextureSet* set;
        int index;
    } untextured[] = {{&set, 1}, {&set, 2}, {&set, 3}, {&set, -1}, {nullptr, 0}};
    for (const auto& c : untextured) {
        // Binds a real texture first, so the 0 expected below comes from the call under test and
        // not from the case before.
        TexApply(&set, 0);
        EXPECT_EQ(BoundTexture(), GLint(list[0]->glId));
        TexApply(c.set, c.index);
        EXPECT_EQ(BoundTexture(), 0) << c.index;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    TexFree(list[0]);
    TexFree(list[1]);
}

// The set has no textures, yet its alpha test, environment, coordinate generation and matrix must
// still be applied, with texturing itself off. The codes map to GL values: envMode 2 to GL_BLEND,
// texGen 3 to sphere mapping.
TEST_F(TexTest, ApplySetsTheSetsState) {
    TextureSet set = SetOf(nullptr, 0);
    set.alphaFunc = GL_GREATER;
    set.alphaRef = 0.25f;
    set.envMode = 2;
    set.texGen = 3;
    set.transform.position[0] = 0.5f;
    TexApply(&set, 0);
    GLint v = 0;
    GLfloat f = 0;
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
    EXPECT_EQ(v, GL_GREATER);
    glGetFloatv(GL_ALPHA_TEST_REF, &f);
    EXPECT_FLOAT_EQ(f, 0.25f);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    EXPECT_EQ(v, GL_BLEND);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &v);
    EXPECT_EQ(v, GL_SPHERE_MAP);
    float m[16];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    // GL matrices are stored by column, so element 12 is the x translation.
    EXPECT_FLOAT_EQ(m[12], 0.5f);
    // Loading the texture matrix must not leave it current, or later transforms would go to the
    // wrong matrix.
    glGetIntegerv(GL_MATRIX_MODE, &v);
    EXPECT_EQ(v, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Off codes: no alpha test, environment left as it was, no generation.
    set.alphaFunc = kTexAlphaTestOff;
    set.envMode = 0;
    set.texGen = 0;
    TexApply(&set, 0);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v);
    // GL_BLEND is left from the first TexApply, which shows that code 0 does not write the mode at
    // all.
    EXPECT_EQ(v, GL_BLEND);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
}

TEST_F(TexTest, CaptureCopiesTheFrame) {
    GfxSetClearColor(0, 0, 1, 1);
    GfxClear();
    // The size is chosen before the capture, and the copy is 64 x 64 although the view is 640
    // wide.
    TexSetCaptureSize(64, 64);
    TexCapture(1);
    TexBindCapture();
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 64);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 640);  // the camera's viewport is back
    std::vector<unsigned char> px(64 * 64 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Third byte of the first RGBA texel: blue, as the frame was cleared.
    EXPECT_EQ(px[2], 255);
    TexFreeCapture();
}
}  // namespace
