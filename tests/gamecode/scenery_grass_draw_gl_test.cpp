// A grass tuft's Draw on the GL device: every other tuft draws its still foot strip after its
// swaying top instead of before it (so the feet of neighbouring tufts share a batch). That is
// sound only while the two parts cover different rows: the picture of a row of overlapping
// tufts, mirrored or not and at any sway phase, must come out the same whichever tufts draw
// their foot last, and the tuft covers its 16 x 8 pixels from (x - 8, y).
#include <vector>

#include "game_gl_support.h"
#include "scenery_support.h"

namespace scenery_grass_draw_gl_test {

namespace {

using Pixels = std::vector<uint32_t>;

constexpr double kGrass = 25;

class GrassDrawGlTest : public gametest::GameGlTestOn<gametest::SceneryTest> {
protected:
    // The tufts drawn one after another on a cleared screen, after `skip` Draws of the first
    // one that are cleared away (each Draw turns the order of the next tuft's parts over).
    Pixels Picture(const std::vector<QBObjectBase*>& tufts, int skip) {
        for (int i = 0; i < skip; ++i) Draw(tufts.front());
        Clear();
        for (QBObjectBase* t : tufts) Draw(t);
        return Read();
    }
    static void Draw(QBObjectBase* tuft) {
        Local out;
        try {
            qvl_Object_o_env_Grass_Draw_0(tuft, tuft, &out.v, 0, nullptr);
        } catch (QBQVLException& e) {
            ADD_FAILURE() << e.what();
        }
    }
};

TEST_F(GrassDrawGlTest, TheTuftsPictureIsTheSameWhicheverPartComesFirst) {
    // Tufts 14 pixels apart overlap by 2; the third is mirrored and the fourth stands a row
    // lower, its top over the third's foot.
    const struct {
        double x, y, scale, wave;
    } kTufts[] = {{40, 50, 1, 0}, {54, 50, 1, 33}, {68, 50, -1, 71}, {76, 56, 1, 128}};
    std::vector<QBObjectBase*> tufts;
    for (const auto& t : kTufts) {
        QBObjectBase* tuft = Make(kGrass, t.x, t.y);
        Set(tuft, "image_xscale", t.scale);
        Set(tuft, "image_index", 0);  // the widest disc: its foot rows are drawn
        Set(tuft, "wave_t", t.wave);
        tufts.push_back(tuft);
    }
    const Pixels first = Picture(tufts, 0), second = Picture(tufts, 1);
    const Box b = Drawn(first);
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.x0, 32 - 2) << "the sway moves a row by at most 1.5 pixels";
    EXPECT_LE(b.x1, 84 + 1);
    EXPECT_GE(b.y0, 50);
    EXPECT_LE(b.y1, 63) << "the lowest tuft's foot ends at y + 8";
    EXPECT_TRUE(first == second) << "a tuft's picture changed with the order of its parts";
    // The tufts alone (each drawn with either order) as well.
    for (QBObjectBase* t : tufts) EXPECT_TRUE(Picture({t}, 0) == Picture({t}, 1));
    Local current;
    CallBuiltin("shader_current", current);
    EXPECT_EQ(current.Real(), -1) << "no shader left set after either order";
}

}  // namespace

}  // namespace scenery_grass_draw_gl_test
