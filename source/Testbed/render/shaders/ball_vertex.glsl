// The ball: an octagon facing the eye, large enough to hold the sphere's outline plus a pixel
// (the soft edge reaches at most 0.71 pixels past it), on which every fragment casts its own
// ray at the exact sphere.
uniform vec4 uSphere;     // centre and radius
out vec3 vRay;            // from the eye to the point on the polygon
void main() {
    vec3 toBall = uSphere.xyz - uEye;
    float distance = length(toBall);
    vec3 view = toBall / distance;
    vec3 side = normalize(abs(view.z) < 0.99 ? cross(view, vec3(0.0, 0.0, 1.0)) : cross(view, vec3(1.0, 0.0, 0.0)));
    vec3 up = cross(side, view);
    float r = uSphere.w;
    // The outline's radius in the polygon's plane (the cone from the eye that grazes the sphere),
    // widened by a pixel for the soft edge.
    float extent = r * distance / sqrt(max(distance * distance - r * r, 1.0e-6)) + distance / uFocal;
    vec2 corner = PolygonCorner(gl_VertexID);
    vRay = toBall + (side * corner.x + up * corner.y) * extent;
    gl_Position = ProjectWorld(uEye + vRay);
}
