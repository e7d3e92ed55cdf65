// The liquid-particle built-ins in a room with a world: the buffer layout of the data
// read-outs, the group table's slot reuse, group shapes and read-outs, region removal,
// category flags, and the messages without a world.
#include <cstring>
#include <string>

#include "buffer/buffer.h"
#include "buffer/buffer_table.h"
#include "physics_test_support.h"
#include "support/ds_list.h"
#include "support/ds_registry.h"

namespace physics_particle_builtins_test {

namespace {

using phystest::Call;
using phystest::ErrorOf;

// Creates liquid particles and groups through the built-ins and checks what comes back: bytes in a
// buffer, counts, indexes, flags and error text. A group is made by begin, a shape call and end,
// and end returns its slot in the world's group table. Deleting by region or by flag only marks
// particles; they go, and the rest move down, at the next Step. Pixel arguments become metres at a
// scale of 0.1. The 64-byte buffer is made for each test and freed before the base class tears
// down.
class ParticleBuiltinTest : public phystest::PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        buffer_ = Buffer_Create(64, 1, 1);
    }
    void TearDown() override {
        Buffer_Free(buffer_);
        PhysicsTest::TearDown();
    }
    // A group from begin/box/end at (x, y) pixels: its index.
    double BoxGroup(double x, double y, double halfWidth = 10, double halfHeight = 10, double category = 0) {
        // begin sets the place, motion, colour and category that end will use, so it has to come
        // before the shape call.
        Call("physics_particle_group_begin", {0, 0, x, y, 0, 0, 0, 0, 0xFF, 1, 1, category});
        Call("physics_particle_group_box", {halfWidth, halfHeight, 0});
        return Call("physics_particle_group_end", {});
    }
    void Step() { PhysicsWorldUpdate(World(), 60, false); }
    IBuffer* Buffer() { return Buffer_Get(buffer_); }
    int32_t buffer_ = -1;
};

TEST_F(ParticleBuiltinTest, DataReadOutsWriteTheSelectedFieldsParticleByParticleAndRewind) {
    // Positions in pixels (scale 0.1); colour 0x112233 with alpha 0.5.
    EXPECT_EQ(Call("physics_particle_create", {1, 10, 20, 0, 0, 0x112233, 0.5, 7}), 0);
    EXPECT_EQ(Call("physics_particle_create", {0, 30, 40, 0, 0, 0x0000FF, 1, 8}), 1);
    // Starting at byte 4 instead of 0 shows that writing begins at the buffer's current position.
    Buffer()->Seek(0, 4);
    // The filler makes a stray write visible: a byte that nothing touched still reads 0xEE.
    std::memset(Buffer()->data, 0xEE, 64);
    // 2 selects the position and 8 the colour, so a particle takes 8 + 4 = 12 bytes, and two take
    // 24.
    EXPECT_EQ(Call("physics_particle_get_data", {double(buffer_), 2 | 8}), -1);
    EXPECT_EQ(Buffer()->position, 4) << "the position is put back";
    const unsigned char* d = Buffer()->data + 4;
    float x0, y0, x1, y1;
    uint32_t c0, c1;
    std::memcpy(&x0, d, 4), std::memcpy(&y0, d + 4, 4), std::memcpy(&c0, d + 8, 4);
    std::memcpy(&x1, d + 12, 4), std::memcpy(&y1, d + 16, 4), std::memcpy(&c1, d + 20, 4);
    EXPECT_FLOAT_EQ(x0, 10.0f);
    EXPECT_FLOAT_EQ(y0, 20.0f);
    // The colour given has red in its low byte: 0x112233 is red 0x33, green 0x22, blue 0x11. An
    // alpha of 0.5 * 255 = 127.5 is cut to 127, or 0x7F.
    EXPECT_EQ(c0, 0x7F332211u) << "alpha on top, then red, green, blue";
    EXPECT_FLOAT_EQ(x1, 30.0f);
    EXPECT_EQ(c1, 0xFFFF0000u);
    EXPECT_EQ(d[24], 0xEE) << "nothing past the second particle";

    // One particle, flags then category.
    Call("physics_particle_get_data_particle", {1, double(buffer_), 1 | 16});
    uint32_t flags;
    int32_t category;
    std::memcpy(&flags, d, 4), std::memcpy(&category, d + 4, 4);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(category, 8);
}

TEST_F(ParticleBuiltinTest, ReadingAnEmptySystemLeavesTheBufferUntouched) {
    std::memset(Buffer()->data, 0xEE, 64);
    Call("physics_particle_get_data", {double(buffer_), 31});
    // Index -1 is out of range, yet it writes nothing and raises nothing.
    Call("physics_particle_get_data_particle", {-1, double(buffer_), 31});
    EXPECT_EQ(Buffer()->position, 0);
    EXPECT_EQ(Buffer()->data[0], 0xEE);
    // A bad buffer index is an error even when there are no particles to write.
    EXPECT_EQ(ErrorOf([&] { Call("physics_particle_get_data", {99, 1}); }), "Illegal Buffer Index 99");
}

TEST_F(ParticleBuiltinTest, GroupSlotsAreReusedLowestFirst) {
    EXPECT_EQ(BoxGroup(0, 0), 0);
    EXPECT_EQ(BoxGroup(100, 0), 1);
    EXPECT_EQ(BoxGroup(200, 0), 2);
    Call("physics_particle_group_delete", {0});
    EXPECT_EQ(Call("physics_particle_group_count", {0}), 0) << "an emptied slot reads as 0";
    // Slot 0 is handed out again, so an index kept after a delete may come to name a different
    // group.
    EXPECT_EQ(BoxGroup(300, 0), 0);
    // This is the size of the table, not the number of live groups. The two agree here only
    // because all three slots are taken.
    EXPECT_EQ(World()->ParticleGroupCount(), 3);
    // With no free slot left the table grows to 6, and the new group takes the first added slot,
    // 3.
    EXPECT_EQ(BoxGroup(400, 0), 3);
    EXPECT_EQ(World()->ParticleGroupCount(), 6) << "grown to (3 x 3 + 3) / 2";
}

TEST_F(ParticleBuiltinTest, AZeroHalfExtentCountsAsOnePixel) {
    // A coarse grid could give the same count for boxes of different sizes. At this stride a box 2
    // pixels wide still has several particles across it.
    Call("physics_particle_set_radius", {0.25});  // a fine grid: stride 0.375 pixels
    struct Case {
        double w, h;     // as given
        double sameW, sameH;  // the box they make
    } cases[] = {{0, 5, 1, 5}, {3, 0, 3, 1}, {0, 0, 1, 1}};
    for (const Case& c : cases) {
        // Both groups are made at the same place and no step runs between them, so the counts
        // depend on the box sizes alone.
        const double given = Call("physics_particle_group_count", {BoxGroup(0, 0, c.w, c.h)});
        const double same = Call("physics_particle_group_count", {BoxGroup(0, 0, c.sameW, c.sameH)});
        EXPECT_GT(given, 0);
        EXPECT_EQ(given, same) << c.w << " x " << c.h;
    }
}

TEST_F(ParticleBuiltinTest, GroupReadOutsAreInPixelsAndDegrees) {
    Call("physics_particle_set_radius", {2});
    // The values read back below come from here: group flags 2, place (50, 60), angle 30, velocity
    // (5, 0) and angular velocity 90.
    Call("physics_particle_group_begin", {0, 2, 50, 60, 30, 5, 0, 90, 0, 1, 1, 0});
    Call("physics_particle_group_circle", {20, 0});
    const double g = Call("physics_particle_group_end", {});
    EXPECT_NEAR(Call("physics_particle_group_get_x", {g}), 50, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_y", {g}), 60, 1e-4);
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {g}), -30, 1e-3) << "the angle is stored negated";
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {g}), 90, 1e-2);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_x", {g}), 5, 1e-3);
    // The centre is averaged from the particles, so it depends on how the grid falls over the
    // circle. At radius 2 the stride is 0.75 * 4 = 3 pixels, and half of that is the tolerance.
    // The group's x above is the exact place given to begin.
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {g}), 50, 1.5);
    EXPECT_EQ(Call("physics_particle_get_group_flags", {g}), 2);
    Call("physics_particle_set_group_flags", {g, 3});
    EXPECT_EQ(Call("physics_particle_get_group_flags", {g}), 3);
    EXPECT_GT(Call("physics_particle_group_get_mass", {g}), 0);
    EXPECT_GT(Call("physics_particle_group_get_inertia", {g}), 0);
    // g + 1 names no group. The calls run outside ErrorOf, so they must give 0 without raising an
    // error.
    for (const char* name : {"physics_particle_group_get_mass", "physics_particle_group_get_x",
                             "physics_particle_group_count", "physics_particle_get_group_flags"})
        EXPECT_EQ(Call(name, {g + 1}), 0) << name << " of a group that does not exist";
}

TEST_F(ParticleBuiltinTest, PolygonGroupsWithoutAreaAreEmptyAndGoAtTheNextStep) {
    Call("physics_particle_set_radius", {1});
    Call("physics_particle_group_begin", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
    Call("physics_particle_group_polygon", {0});
    Call("physics_particle_group_add_point", {0, 0, 0});
    Call("physics_particle_group_add_point", {10, 0, 0});
    // end hands out an index even for a group that holds nothing.
    const double line = Call("physics_particle_group_end", {});
    EXPECT_EQ(Call("physics_particle_group_count", {line}), 0) << "two points hold nothing";
    Step();
    // The slot must be cleared when the library destroys the group; otherwise it would point at
    // freed memory.
    EXPECT_EQ(World()->ParticleGroupAt(int32_t(line)), nullptr) << "the empty group went by itself";

    // The point list survives end, so these two points join (0, 0) and (10, 0) to make a square of
    // 10 by 10 pixels. At a stride of 1.5 pixels that holds far more than 10 particles.
    Call("physics_particle_group_add_point", {10, 10, 0});
    Call("physics_particle_group_add_point", {0, 10, 0});
    const double square = Call("physics_particle_group_end", {});
    EXPECT_GT(Call("physics_particle_group_count", {square}), 10) << "the same definition makes another group";
}

TEST_F(ParticleBuiltinTest, RegionsAndCategoriesMarkParticlesForTheNextStep) {
    // The particles at 0, 20 and 40 get category 1, those at 60 and 80 get category 2.
    for (double x : {0, 20, 40, 60, 80}) Call("physics_particle_create", {0, x, 0, 0, 0, 0, 1, x < 50 ? 1.0 : 2.0});
    // Without gravity the particles stay where they were put, so the positions can be checked
    // after a step.
    World()->particles.SetGravityScale(0);
    Call("physics_particle_delete_region_circle", {0, 0, 5});
    // The circle above takes the particle at 0, and this box, from 39 to 41, takes the one at 40.
    Call("physics_particle_delete_region_box", {40, 0, 1, 1});
    const int32_t list = DsList_Create();
    // The list holds x and y in turn: a rectangle from (70, -5) to (90, 5), around the particle at
    // 80.
    for (double v : {70, -5, 90, -5, 90, 5, 70, 5}) {
        RValue value;
        Value_InitReal(&value, v);
        DsList_Get(list)->Add(&value);
    }
    Call("physics_particle_delete_region_poly", {double(list)});
    // Nothing has gone yet, so code that counts straight after a delete still sees the marked
    // particles.
    EXPECT_EQ(Call("physics_particle_count", {}), 5);
    Step();
    // The checks below read indexes 0 and 1, so the test has to stop here if fewer are left.
    ASSERT_EQ(Call("physics_particle_count", {}), 2);
    EXPECT_NEAR(World()->particles.Position(0).x, 2.0f, 1e-4f) << "20 pixels";
    EXPECT_NEAR(World()->particles.Position(1).x, 6.0f, 1e-4f) << "60 pixels";
    // Only the particle at 60 is left in category 2, and it has moved down to index 1. The one at
    // index 0 has category 1 and keeps its flags.
    Call("physics_particle_set_category_flags", {2, 4});
    EXPECT_EQ(World()->particles.Flags(0), 0u);
    EXPECT_EQ(World()->particles.Flags(1), 4u);
    // 2 is LiquidFun's zombie flag, which destroys a particle at the next step, so setting flags
    // can also delete.
    Call("physics_particle_set_category_flags", {0, 2});  // every particle: both go
    Step();
    EXPECT_EQ(Call("physics_particle_count", {}), 0);
    EXPECT_EQ(ErrorOf([&] { Call("physics_particle_delete_region_poly", {999}); }),
              "Data structure with index does not exist.");
    DsList_DestroyIndex(list);
}

TEST_F(ParticleBuiltinTest, ParametersAndTheMaximumCount) {
    Call("physics_particle_set_radius", {5});
    EXPECT_NEAR(Call("physics_particle_get_radius", {}), 5, 1e-5);
    Call("physics_particle_set_density", {2});
    Call("physics_particle_set_damping", {0.5});
    Call("physics_particle_set_gravity_scale", {0.25});
    EXPECT_NEAR(Call("physics_particle_get_density", {}), 2, 1e-6);
    EXPECT_NEAR(Call("physics_particle_get_damping", {}), 0.5, 1e-6);
    EXPECT_NEAR(Call("physics_particle_get_gravity_scale", {}), 0.25, 1e-6);
    Call("physics_particle_set_max_count", {1});
    EXPECT_EQ(Call("physics_particle_get_max_count", {}), 1);
    EXPECT_EQ(Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), 0);
    // The system is full at one particle, and creation then returns -1 without an error.
    EXPECT_EQ(Call("physics_particle_create", {0, 0, 0, 0, 0, 0, 1, 0}), -1);
    // The system is still full, yet this raises an error instead of giving -1, so the coordinates
    // are checked before the limit.
    EXPECT_NE(ErrorOf([&] { Call("physics_particle_create", {0, std::nan(""), 0, 0, 0, 0, 1, 0}); }), "<no error>");
}

TEST_F(ParticleBuiltinTest, WithoutAWorldEachNamesItself) {
    // The base tear-down resets this pointer again, which does nothing once it is null.
    room_->physicsWorld.reset();
    // The name in a message is not always that of the built-in called, and both draw calls share
    // one. The texts are compared exactly, so they must stay as they are.
    const struct {
        const char* call;
        int args;
        const char* message;
    } cases[] = {
        {"physics_particle_create", 8, "physics_particle_create()"},
        {"physics_particle_get_data", 2, "physics_particle_data()"},
        {"physics_particle_draw", 4, "physics_particles_draw()"},
        {"physics_particle_draw_ext", 9, "physics_particles_draw()"},
        {"physics_particle_get_radius", 0, "physics_particle_radius()"},
        {"physics_particle_set_density", 1, "physics_particle_set_density()"},
        {"physics_particle_group_get_ang_vel", 1, "physics_particle_group_get_ang_vel()"},
    };
    for (const auto& c : cases) {
        double result = 0;
        const std::string error = ErrorOf([&] {
            // Call takes a braced list, whose length is fixed when compiled, so each argument
            // count needs its own line. The default covers the nine of physics_particle_draw_ext.
            switch (c.args) {
                case 0: result = Call(c.call, {}); break;
                case 1: result = Call(c.call, {0}); break;
                case 2: result = Call(c.call, {0, 0}); break;
                case 4: result = Call(c.call, {0, 0, 0, 0}); break;
                case 8: result = Call(c.call, {0, 0, 0, 0, 0, 0, 0, 0}); break;
                default: result = Call(c.call, {0, 0, 0, 0, 0, 0, 0, 0, 0}); break;
            }
        });
        EXPECT_EQ(error, std::string(c.message) + " The current room does not have a physics world representation");
    }
}

}  // namespace

}  // namespace physics_particle_builtins_test
