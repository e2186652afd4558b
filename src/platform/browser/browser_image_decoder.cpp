// The page's image decoder: the browser decodes the pictures itself (createImageBitmap), in a
// worker of the page's own where it can draw off the page, and hands the pixels back between
// frames. The file's size and header are checked here first, as on the desktop, so a refused
// picture gets the desktop's words and never reaches the browser. The browser's decoder stops
// at the size the header gives by itself, whatever the data would inflate to.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "platform/web/image_decoder.h"

namespace af {

namespace {
class browser_image_decoder;

// Pictures the browser is decoding, by ticket: its answers come from the page's event loop,
// and a decoder gone by then leaves them unclaimed.
struct in_the_browser {
  browser_image_decoder* owner = nullptr;
  image_decoder::decoded result;
};
std::map<image_decoder::ticket, in_the_browser> decoding;
image_decoder::ticket last_ticket = 0;

// Pixels come back as RGBA, the bottom row first (the bitmap is flipped as it is made).
EM_JS(void, page_decode_picture, (double ticket, const char* data, size_t size), {
  const bytes = HEAPU8.slice(data, data + size);
  if (!Module.airfightPictures) {
    const decode = async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([bytes]), {
        imageOrientation : 'flipY', premultiplyAlpha : 'none', colorSpaceConversion : 'none'});
      const w = bitmap.width;
      const h = bitmap.height;
      const canvas = typeof OffscreenCanvas !== 'undefined'
                         ? new OffscreenCanvas(w, h)
                         : Object.assign(document.createElement('canvas'), {width : w, height : h});
      const g = canvas.getContext('2d', {willReadFrequently : true});
      g.drawImage(bitmap, 0, 0);
      bitmap.close();
      return {width : w, height : h, pixels : g.getImageData(0, 0, w, h).data.buffer};
    };
    const answer = (ticket, decoded) => {
      if (decoded.error !== undefined) {
        const n = lengthBytesUTF8(decoded.error) + 1;
        const text = _malloc(n);
        stringToUTF8(decoded.error, text, n);
        _airfight_picture_failed(ticket, text);
        return;
      }
      const room = _airfight_picture_room(ticket, decoded.width, decoded.height);
      if (room) HEAPU8.set(new Uint8Array(decoded.pixels), room);
      _airfight_picture_decoded(ticket);
    };
    const why = (e) => String((e && e.message) || e);
    let worker = null;
    if (typeof OffscreenCanvas !== 'undefined' && typeof Worker !== 'undefined') {
      const source = 'const decode = ' + decode.toString() + ';\n' +
                     'onmessage = (e) => decode(e.data.bytes).then(' +
                     '(d) => postMessage({ticket: e.data.ticket, ...d}, [d.pixels]),' +
                     '(x) => postMessage({ticket: e.data.ticket, error: String((x && x.message) || x)}));';
      try {
        worker = new Worker(URL.createObjectURL(new Blob([source], {type : 'text/javascript'})));
        worker.onmessage = (e) => answer(e.data.ticket, e.data);
      } catch (e) {
        worker = null;
      }
    }
    Module.airfightPictures = (ticket, bytes) => {
      if (worker) {
        worker.postMessage({ticket : ticket, bytes : bytes}, [bytes.buffer]);
        return;
      }
      decode(bytes).then((d) => answer(ticket, d), (e) => answer(ticket, {error : why(e)}));
    };
  }
  Module.airfightPictures(ticket, bytes);
});

class browser_image_decoder : public image_decoder {
 public:
  ~browser_image_decoder() override {
    std::erase_if(decoding, [this](const auto& entry) { return entry.second.owner == this; });
  }

  ticket submit(std::string bytes, const picture_limits& limits) override {
    decoded d;
    d.id = ++last_ticket;
    picture_size size;
    d.error = check_picture_file(bytes, limits, size);
    const ticket id = d.id;
    if (!d.error.empty()) {
      finished_.push_back(std::move(d));
      return id;
    }
    decoding[id] = {this, std::move(d)};
    page_decode_picture(static_cast<double>(id), bytes.data(), bytes.size());
    return id;
  }

  std::vector<decoded> poll() override { return std::exchange(finished_, {}); }

  void finish(ticket id) {
    auto it = decoding.find(id);
    finished_.push_back(std::move(it->second.result));
    decoding.erase(it);
  }

 private:
  std::vector<decoded> finished_;
};

in_the_browser* waiting_for(double ticket) {
  auto it = decoding.find(static_cast<image_decoder::ticket>(ticket));
  return it == decoding.end() ? nullptr : &it->second;
}
}  // namespace

std::unique_ptr<image_decoder> make_image_decoder() {
  return std::make_unique<browser_image_decoder>();
}

}  // namespace af

extern "C" {
// Room for the pixels of a decoded picture; null when nobody waits for it any more.
EMSCRIPTEN_KEEPALIVE unsigned char* airfight_picture_room(double ticket, int width, int height) {
  af::in_the_browser* p = af::waiting_for(ticket);
  if (!p) return nullptr;
  af::image_data& picture = p->result.picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  return picture.rgba.data();
}

EMSCRIPTEN_KEEPALIVE void airfight_picture_decoded(double ticket) {
  if (af::in_the_browser* p = af::waiting_for(ticket)) p->owner->finish(p->result.id);
}

// Takes the browser's reason, a malloc'ed string.
EMSCRIPTEN_KEEPALIVE void airfight_picture_failed(double ticket, char* reason) {
  if (af::in_the_browser* p = af::waiting_for(ticket)) {
    p->result.error = std::string("picture does not decode: ") + reason;
    p->owner->finish(p->result.id);
  }
  std::free(reason);
}
}
