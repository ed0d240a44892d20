// STAND-IN of the anim branch: the shots' push on a fighter's frame motion, until the shot
// list lands. Weak, so the real one replaces it at link time.
class CChara;

__attribute__((weak)) void ApplyShotsToCharaMotion(CChara*) {}
