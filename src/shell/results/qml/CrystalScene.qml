// The 3-D view of a dataset: the crystals as instanced spheres coloured by
// radius, the region and the holes as wireframes. Left drag rotates, the
// wheel zooms, right or middle drag (or Ctrl with left drag) pans.
import QtQuick
import QtQuick.Window
import QtQuick3D
import QtQuick3D.Helpers
import Korvale.Scene

Rectangle {
    id: root
    color: "#1e2127"
    property string minLabel: ""
    property string maxLabel: ""
    property string caption: ""
    property real cameraDistance: 160
    // The widest crystal, in pixels, drawn as a point sprite.
    property real largestSprite: 64
    readonly property alias crystalTable: crystalTable
    readonly property alias crystalSprites: crystalSprites
    readonly property alias regionLines: regionLines
    readonly property alias holeLines: holeLines
    readonly property alias holeTable: holeTable
    readonly property alias sceneOrigin: origin
    readonly property alias camera: camera
    readonly property alias axisX: axisX
    readonly property alias axisY: axisY
    readonly property alias axisZ: axisZ
    property string axesLabel: ""

    // Back to the first view: turned as at the start, nothing panned or zoomed.
    function resetCamera() {
        origin.eulerRotation = Qt.vector3d(-25, 35, 0)
        origin.position = Qt.vector3d(0, 0, 0)
        camera.x = 0
        camera.y = 0
        camera.z = Qt.binding(function() { return root.cameraDistance })
    }

    View3D {
        id: view
        objectName: "view"
        anchors.fill: parent
        environment: SceneEnvironment {
            clearColor: root.color
            backgroundMode: SceneEnvironment.Color
            antialiasingMode: SceneEnvironment.NoAA
        }

        Node {
            id: origin
            // Seen from a little above and to the side.
            eulerRotation: Qt.vector3d(-25, 35, 0)
            PerspectiveCamera {
                id: camera
                z: root.cameraDistance
                clipNear: 1
                clipFar: 10000
                DirectionalLight {
                    brightness: 0.85
                    ambientColor: Qt.rgba(0.35, 0.35, 0.35, 1)
                    eulerRotation: Qt.vector3d(-20, -25, 0)
                }
            }
        }

        // Every crystal is drawn once: as a point sprite while it is at most
        // `largest` pixels wide on the screen, as a square when it is wider
        // (point sprites have a size limit, and one vertex per far crystal
        // instead of four keeps 100,000 of them interactive under software
        // rendering). The sprites are one vertex buffer of every crystal; the
        // squares' instance table holds only the crystals that may be wider,
        // chosen again as the camera moves (SceneView).
        Model {
            objectName: "crystals"
            geometry: BillboardQuad {}
            instancing: CrystalInstancing { id: crystalTable }
            materials: CustomMaterial {
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                vertexShader: "crystal.vert"
                fragmentShader: "crystal.frag"
                property real viewportHeight: view.height * Screen.devicePixelRatio
                property real largest: root.largestSprite
            }
        }
        Model {
            objectName: "crystalSprites"
            geometry: CrystalSprites { id: crystalSprites }
            materials: CustomMaterial {
                shadingMode: CustomMaterial.Unshaded
                cullMode: Material.NoCulling
                vertexShader: "crystal_sprite.vert"
                fragmentShader: "crystal_sprite.frag"
                property real viewportHeight: view.height * Screen.devicePixelRatio
                property real largest: root.largestSprite
            }
        }
        Model {
            geometry: LineGeometry { id: regionLines }
            materials: DefaultMaterial { lighting: DefaultMaterial.NoLighting; diffuseColor: "#d8dce2" }
        }
        // The holes: see-through spheres (Qt's built-in sphere mesh, radius
        // 50) with their three great circles.
        Model {
            source: "#Sphere"
            instancing: CrystalInstancing { id: holeTable }
            materials: DefaultMaterial { diffuseColor: "white"; opacity: 0.3 }
        }
        // The axes from the scene's low corner, one round length each (the scale).
        Model {
            geometry: LineGeometry { id: axisX }
            materials: DefaultMaterial { lighting: DefaultMaterial.NoLighting; diffuseColor: "#ff5c5c" }
        }
        Model {
            geometry: LineGeometry { id: axisY }
            materials: DefaultMaterial { lighting: DefaultMaterial.NoLighting; diffuseColor: "#5cd65c" }
        }
        Model {
            geometry: LineGeometry { id: axisZ }
            materials: DefaultMaterial { lighting: DefaultMaterial.NoLighting; diffuseColor: "#5c9dff" }
        }
        Model {
            geometry: LineGeometry { id: holeLines }
            materials: DefaultMaterial { lighting: DefaultMaterial.NoLighting; diffuseColor: "#ff7a5c" }
        }
    }

    OrbitCameraController {
        id: controller
        anchors.fill: view
        origin: origin
        camera: camera
    }
    // Panning with the right or the middle button as well.
    DragHandler {
        target: null
        acceptedButtons: Qt.RightButton | Qt.MiddleButton
        onActiveChanged: active ? controller.startPan(Qt.vector2d(centroid.position.x, centroid.position.y))
                                : controller.endPan()
        onCentroidChanged: controller.panEvent(Qt.vector2d(centroid.position.x, centroid.position.y))
    }

    Rectangle {
        objectName: "resetView"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        width: resetText.width + 16; height: resetText.height + 8
        radius: 3
        color: resetTap.pressed ? "#4a505a" : "#353a42"
        border.color: "#6b717c"
        Text { id: resetText; anchors.centerIn: parent; text: "Reset View"; color: "#e6e6e6"; font.pixelSize: 12 }
        TapHandler { id: resetTap; onTapped: root.resetCamera() }
    }

    // Colour legend of the radii.
    Column {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        spacing: 3
        visible: root.maxLabel !== ""
        Text { text: "Crystal radius (cm)"; color: "#e6e6e6"; font.pixelSize: 12 }
        Rectangle {
            width: 180; height: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: "#440154" }
                GradientStop { position: 0.25; color: "#3b528b" }
                GradientStop { position: 0.5; color: "#21918c" }
                GradientStop { position: 0.75; color: "#5ec962" }
                GradientStop { position: 1.0; color: "#fde725" }
            }
        }
        Item {
            width: 180; height: 14
            Text { anchors.left: parent.left; text: root.minLabel; color: "#e6e6e6"; font.pixelSize: 11 }
            Text { anchors.right: parent.right; text: root.maxLabel; color: "#e6e6e6"; font.pixelSize: 11 }
        }
    }
    Text {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        horizontalAlignment: Text.AlignRight
        text: root.caption + (root.axesLabel !== "" ? "\n" + root.axesLabel : "")
              + "\nDrag: rotate   Wheel: zoom   Right drag or Ctrl+drag: pan   Reset View: start again"
        color: "#b8bcc4"
        font.pixelSize: 11
    }
}
