#pragma once

// Asked to draw its layered picture again.
class IRenderListener {
 public:
  virtual ~IRenderListener() = default;
  virtual void OnRenderRequest() = 0;
};
