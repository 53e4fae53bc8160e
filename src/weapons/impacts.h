// The behaviour callbacks that make impacts, explosions and pickups.
#pragma once

#include "weapons/projectile.h"

void bulletRicochet(Projectile* bullet, Platform* platform, int side, Game* game);
void bulletHit(Projectile* p, Soldier* soldier, Game* game);
void grenadeExplosion(Projectile* grenade, Game* game);
void flakBurst(Projectile* rocket, Game* game);
void jetpackExplosion(Projectile* jetpack, Platform* platform, int side, Game* game);
// The jetpack of a soldier dying by a hit explodes at (x, y), crediting nobody.
void jetpackDeathExplosion(Game* game, float x, float y);
void headBlood(Projectile* head, Game* game);
void headPickup(Projectile* head, Soldier* soldier, Game* game);
void itemPickup(Projectile* item, Soldier* soldier, Game* game);
