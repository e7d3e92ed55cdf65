// The twelve ready-made effects (explosion, ring, ellipse, firework, smoke, smoke-up, star,
// spark, flare, cloud, rain, snow) in three sizes, drawn by two shared persistent systems:
// one below everything and one above. Their particle types are made once per run.
//
// Main thread only.
#pragma once

#include <cstdint>

// Makes the effect at (x, y) in colour: kind 0 to 11 (others do nothing); size 0 small,
// 2 large, anything else medium; below chooses the system under the room's layers.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Clears the particles of both effect systems (every room start).
void Effect_Clear();
// Makes the effect systems when they do not exist and the effect types once.
void Effect_Init();
// The factor that keeps effects looking alike at game speeds above 30 (1 otherwise).
float Effect_SpeedFactor();
// The effect systems' indices (-1 until made).
int32_t Effect_BelowSystem();
int32_t Effect_AboveSystem();
// Forgets the systems and types (shutdown; the tables are freed by their owners).
void Effect_Reset();
