// The hand of the exit scene: a right hand in a sleeve, built in millimetres and
// scaled to scene units, as a palm and five fingers of three phalanges each (the
// thumb's first is its metacarpal), every phalanx an object whose parent is the
// one before it, so that each joint turns with everything beyond it.
//
// Palm space: the wrist at the origin, fingers along +z, the back of the hand
// +y, the thumb on -x. Fingers curl about x (toward -y); the thumb moves in its
// own tilted plane, about that plane's y. Skin, nails and sleeve are drawn with
// a shading map looked up by the vertex normals (FaceTwoMap, subtracted), so the
// hand reads as round without any lighting; the sleeve wears the standard
// texture, which the exit sequence replaces by the reader's last screen.
//
// The hand's shadows come from hidden stand-ins: each phalanx and the palm has a
// child object without keys (it moves exactly with its parent) holding a smaller,
// coarse copy flagged FaceDepthShadow, which casts into the ZSHADOW light's depth
// map; drawn by the shadow-receiver pass, it stays inside the visible hand.
#pragma once
#include "engine3d/scene.h"

// Scene units per millimetre of hand.
constexpr float HAND_SCALE = 2.5f;

// The hand's objects as AddHand leaves them in the table.
struct HandObjects {
    int palm;
    int fingertip;          // the distal phalanx of the index finger (the sparkles come from it)
    float fingertip_reach;  // its tip, in its own space: (0, 0, reach)
};

// Appends the hand (palm, phalanges and, with `stand_ins`, their shadow
// stand-ins) with its animation over `length` tenths of a second; 0 when memory
// runs out.
int AddHand(Scene *scene, float length, int stand_ins, HandObjects *objects);

// Fills `keys` (count x 7: x, y, z, angles about x, y, z, duration) for an
// object's track sampled every `step` tenths of a second from 0 to `length`
// from a function of time; returns 0 when memory runs out.
struct PoseFunction {
    void (*at)(const void *context, float t, float pose[6]);
    const void *context;
};
int SampleTrack(SceneObject *object, const PoseFunction &pose, float length, float step);

// Key-framed numbers the choreography is written in: `count` (time, value)
// pairs in increasing time. EaseKeys holds each value and eases from one to the
// next (no overshoot, still at every key); FlowKeys passes through the values
// smoothly (Catmull-Rom), still only at the ends.
struct TimedValue {
    float t, value;
};
float EaseKeys(const TimedValue *keys, int count, float t);
float FlowKeys(const TimedValue *keys, int count, float t);
