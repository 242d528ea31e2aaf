// The ORN reader: a thin layer over the pure parser in
// format/OrnFormat, which reads the file straight into the vectors that the
// model then takes over, so a load needs little more memory than the model.
#include "SurfaceModel.h"

#include "FileBytes.h"
#include "OrnFormat.h"

#include <unistd.h>

#include <iostream>
#include <utility>

void SurfaceModel::takeMesh(OrnMesh&& mesh) {
  vertexCount = mesh.vertexCount;
  groupCount = mesh.groupCount; // at most kMaxGroups: the parser refuses more
  for (int g = 0; g < groupCount; ++g) {
    triangleCount[g] = mesh.triangleCounts[g];
    for (int c = 0; c < 3; ++c) groupColour[g][c] = mesh.colours[3 * g + c];
  }
  for (int a = 0; a < 3; ++a) {
    boundsMin[a] = mesh.boundsMin[a];
    boundsMax[a] = mesh.boundsMax[a];
  }
  positions = std::move(mesh.positions);
  normals = std::move(mesh.normals);
  inwardNormals = std::move(mesh.inwardNormals);
  forwardIndices = std::move(mesh.forward);
  reverseIndices = std::move(mesh.reverse);
}

int SurfaceModel::readOrn(std::ostream& console) {
  uint64_t size = 0;
  std::string error;
  FileFault fault = FileFault::None;
  const int fd = openRegularFd(name, size, error, &fault);
  if (fd < 0) {
    if (fault == FileFault::NotRegular) // a directory, FIFO or device: never read
      console << "Couldn't read file " << name << ": " << error << std::endl;
    else
      console << "Couldn't open file " << name << std::endl;
    return -1;
  }

  OrnMesh mesh;
  const bool ok = readOrnFile(fd, size, mesh, error);
  ::close(fd);
  if (!ok) {
    // The model is left as constructed: empty, and the caller discards it.
    console << "Couldn't read file " << name << ": " << error << std::endl;
    return -1;
  }

  takeMesh(std::move(mesh));

  console << "nVertices " << vertexCount << std::endl;
  console << "nMaterials " << groupCount << std::endl;
  console << boundsMin[0] << " " << boundsMin[1] << " " << boundsMin[2] << std::endl;
  console << "Read .orn done." << std::endl;
  return 0;
}
