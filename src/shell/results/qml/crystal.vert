// A crystal as a square facing the camera, sized to the sphere's radius (the
// instance's scale); the fragment shader draws the sphere inside it.
VARYING vec2 corner;
VARYING vec3 tint;

void MAIN()
{
    corner = VERTEX.xy;
    tint = INSTANCE_COLOR.rgb;
    vec4 centre = VIEW_MATRIX * INSTANCE_MODEL_MATRIX * vec4(0.0, 0.0, 0.0, 1.0);
    float radius = length(INSTANCE_MODEL_MATRIX[0].xyz);
    POSITION = PROJECTION_MATRIX * (centre + vec4(VERTEX.xy * radius, 0.0, 0.0));
}
