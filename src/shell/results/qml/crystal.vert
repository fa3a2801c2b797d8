// A crystal as a square facing the camera, sized to the sphere's radius (the
// instance's scale); the fragment shader draws the sphere inside it. The
// square stands at the sphere's point nearest the camera, so spheres hide
// one another by their front surfaces (their centres would let a small
// crystal just behind a big one's surface show through it), and the depth
// test can still run before the fragment shader. Crystals at most `largest`
// pixels wide are drawn as point sprites (crystal_sprite.vert) and moved
// outside the view here.
VARYING vec2 corner;
VARYING vec3 tint;

void MAIN()
{
    corner = VERTEX.xy;
    tint = INSTANCE_COLOR.rgb;
    vec4 centre = VIEW_MATRIX * INSTANCE_MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0);
    float radius = length(INSTANCE_MODEL_MATRIX[0].xyz);
    float pixels = radius * PROJECTION_MATRIX[1][1] / max(-centre.z, 1e-6) * 0.5 * viewportHeight;
    POSITION = (2.0 * pixels > largest)
        ? PROJECTION_MATRIX * (centre + vec4(VERTEX.xy * radius, radius, 0.0))
        : vec4(2.0, 2.0, 2.0, 1.0);
}
