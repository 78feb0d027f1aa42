// Codes of the results kit, used in its tables and by its callers. Every
// code the kit hands out is named here once.
#pragma once

namespace terna {

// Entity kinds (number of entities, parent and child entity types, result
// sets, id tables).
enum EntityKind : int {
    kEntityNone = 0,     // a dataset that belongs to no entity (set histories)
    kEntityNode = 1,     // grid and scalar points
    kEntityElement = 4,  // elements
    kEntityPanel = 14,   // panel participation over modes
    kEntityPanelName = 15,  // panel participation of a named panel
};

// Result types of datasets (-1: not a result).
enum ResultType : int {
    kResultNone = -1,
    kResultDisplacement = 1,
    kResultAppliedForce = 2,     // applied loads at nodes
    kResultConstraintForce = 3,  // single- and multi-point constraint forces
    kResultVelocity = 4,
    kResultAcceleration = 5,
    kResultElementForce = 18,    // element forces and moments
    kResultPressure = 19,
    kResultStrain = 30,
    kResultStress = 35,
    kResultFlutterDamping = 49,
    kResultFlutterFrequency = 50,
    kResultSolidForce = 94,
    kResultSolidStrainForce = 95,
    kResultAcousticPower = 163,
};

// Data types of datasets.
enum DataType : int {
    kDataScalar = 0,
    kDataVector = 1,         // 3 values a point (6 rows: translations and rotations)
    kDataTensor = 2,         // 6 values a point
    kDataGeneralTensor = 3,  // 9 values a point
    kDataElementSpecific = 5,  // 8 element-specific values a point
    kDataSixVector = 9,      // 6 values a point
};

// Value types of a dataset's stored values.
enum ValueType : int {
    kValueInt = 1,
    kValueFloat = 2,
};

// Types of attribute values.
enum AttributeType : int {
    kAttributeInt = 1,
    kAttributeReal = 2,
    kAttributeText = 3,
    kAttributeWideText = 4,
};

// Complex layout of a dataset (complex-type inquiry).
enum ComplexType : int {
    kComplexNone = 0,
    kComplexRealImaginary = 5,
    kComplexMagnitudePhase = 6,
};

// Element shapes (element shape query, code 0). The second element query
// (code 12) tells rods from beams (1 for a rod) and solid variants (1 to 3).
enum Shape : int {
    kShapePoint = 1,  // springs, dampers, bushes, masses
    kShapeShell = 2,
    kShapeBeam = 4,
    kShapeSolid = 9,
};

// Query codes of the model.
enum ModelQuery : int {
    kElemShape = 0,       // element shape
    kElemSecondShape = 12,  // second element query
    kNodeProperty = 0,    // node property: 1 for a grid point, 2 for a scalar point
    kNodeId = 10,         // node id
};

// Object kinds and parameters of the visualisation side.
enum ObjectKind : int {
    kObjectGroup = 2070,      // the group of a state
    kObjectDataFun = 6003,    // the data function of a state loader
};
enum Parameter : int {
    kParamModel = 2080,       // the model of a visual object
    kParamUnits = 2640,       // the units object of a visual object
};

// Derived quantities a state can compute.
enum Derived : int {
    kDerivedVectorMagnitude = 329,       // magnitude of a 3-value vector
    kDerivedTranslationMagnitude = 417,  // magnitude of the translations of a 6-value vector
    kDerivedRotationMagnitude = 418,     // magnitude of the rotations of a 6-value vector
};

// File kind of TERNA_vdm_DataFunOpen.
constexpr int kFileOp2 = 10;
// Largest number of floats a state hands out for one entity at one step.
constexpr int kMaxEntityValues = 512;

}  // namespace terna
