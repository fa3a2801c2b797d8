// A crystal as a point sprite as wide as the sphere on the screen, standing
// at the sphere's point nearest the camera like the square of crystal.vert.
// Crystals wider than `largest` pixels are left to the squares (they are
// moved outside the view here), so that the two passes share the crystals.
VARYING vec3 tint;

void MAIN()
{
    tint = COLOR.rgb;
    vec4 centre = VIEW_MATRIX * MODEL_MATRIX * vec4(VERTEX, 1.0);
    float radius = UV0.x;
    vec4 front = PROJECTION_MATRIX * (centre + vec4(0.0, 0.0, radius, 0.0));
    // Radius in pixels: the projection's vertical scale at the centre's depth.
    float pixels = radius * PROJECTION_MATRIX[1][1] / max(-centre.z, 1e-6) * 0.5 * viewportHeight;
    POINT_SIZE = max(2.0 * pixels, 1.0);
    POSITION = (2.0 * pixels > largest) ? vec4(2.0, 2.0, 2.0, 1.0) : front;
}
