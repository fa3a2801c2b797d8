// The point sprite's sphere, shaded as crystal.frag shades the square's.
VARYING vec3 tint;

void MAIN()
{
    vec2 corner = vec2(2.0 * gl_PointCoord.x - 1.0, 1.0 - 2.0 * gl_PointCoord.y);
    float d = dot(corner, corner);
    if (d > 1.0)
        discard;
    vec3 n = vec3(corner, sqrt(1.0 - d));
    vec3 toLight = normalize(vec3(-0.45, 0.55, 0.70));
    float diffuse = max(dot(n, toLight), 0.0);
    float highlight = pow(max(dot(reflect(-toLight, n), vec3(0.0, 0.0, 1.0)), 0.0), 24.0);
    vec3 lit = tint * (0.35 + 0.75 * diffuse) + vec3(0.25 * highlight);
    FRAGCOLOR = vec4(pow(clamp(lit, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
