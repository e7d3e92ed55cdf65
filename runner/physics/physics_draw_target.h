// Where physics debug drawing goes: a colour and three primitives (lines, filled triangles,
// ellipses) in room pixels at the current drawing depth. The default target writes coloured
// vertices into the runner's vertex batch; the engine's own primitive drawing is being built
// elsewhere and can replace it behind this interface. Tests install a recorder.
//
// Main thread only.
#pragma once

#include <cstdint>

class PhysicsDrawTarget {
public:
    virtual ~PhysicsDrawTarget() = default;
    // Makes colour (0xBBGGRR) the current draw colour (it stays so afterwards).
    virtual void SetColour(uint32_t colour) = 0;
    virtual void Line(float x1, float y1, float x2, float y2) = 0;
    virtual void Triangle(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    // The ellipse inside the box (x1, y1)-(x2, y2), an outline or filled.
    virtual void Ellipse(float x1, float y1, float x2, float y2, bool outline) = 0;
};

// The target in use (the vertex batch unless one was installed).
PhysicsDrawTarget& PhysicsDraw_Target();
// Installs target (null: back to the vertex batch).
void PhysicsDraw_SetTarget(PhysicsDrawTarget* target);
