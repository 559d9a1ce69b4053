/* Writes the JPEG pictures of the decoder tests and, beside each, the pixels the reference JPEG
 * library decodes from it (".rgb": width * height * 3 bytes, top row first), with the accurate
 * integer inverse DCT and chroma enlarged by repeating samples, as the decoder under test does.
 *
 *   cc -O2 -o /tmp/make_jpeg_images make_jpeg_images.c -ljpeg && (cd tests/components/images && /tmp/make_jpeg_images)
 */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

/* A picture with smooth gradients, hard edges and some noise, so every frequency is used. */
static unsigned char* Source(int w, int h) {
  unsigned char* px = malloc((size_t)w * h * 3);
  /* The fixed seed makes each call with the same size give the same pixels; the unsigned
     arithmetic below wraps around by definition. */
  unsigned int seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      /* The remainder is 0 to 30, so the noise runs from -15 to 15. */
      int noise = (int)((seed >> 16) % 31) - 15;
      unsigned char* p = px + ((size_t)y * w + x) * 3;
      /* Dividing by w - 1 and h - 1 brings the last column and row to exactly 255, so both sizes
         must be at least 2. With w = 37, x = 18 gives 18 * 255 / 36 = 127. */
      int r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = ((x / 5 + y / 4) % 2) ? 220 : 30;
      if (x > w / 2 && y < h / 3) { r = 250; g = 20; b = 40; }
      r += noise; g -= noise; b += noise / 2;
      /* Noise can push a channel out of range, so it is clamped before the cast: 255 + 15 would
         otherwise wrap to 14. */
      p[0] = (unsigned char)(r < 0 ? 0 : r > 255 ? 255 : r);
      p[1] = (unsigned char)(g < 0 ? 0 : g > 255 ? 255 : g);
      p[2] = (unsigned char)(b < 0 ? 0 : b > 255 ? 255 : b);
    }
  return px;
}

/* hs and vs count only when grey and rgb are both 0. Rows that leave out the last field get
   arithmetic = 0. */
struct Variant {
  const char* name;
  int w, h, grey, rgb, progressive, restart, hs, vs, quality, optimize, arithmetic;
};

static void Write(const struct Variant* v) {
  unsigned char* px = Source(v->w, v->h);
  char path[256];
  snprintf(path, sizeof path, "%s.jpg", v->name);
  FILE* f = fopen(path, "wb");
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = v->w;
  c.image_height = v->h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  /* Needs in_color_space, and resets the coding parameters, so each choice of the variant comes
     after it. */
  jpeg_set_defaults(&c);
  if (v->grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  if (v->rgb) jpeg_set_colorspace(&c, JCS_RGB);
  jpeg_set_quality(&c, v->quality, TRUE);
  if (!v->grey && !v->rgb) {
    /* Only luma is changed; both chroma components keep 1 x 1, so 2, 2 halves chroma in both
       directions and 1, 1 keeps it whole. */
    c.comp_info[0].h_samp_factor = v->hs;
    c.comp_info[0].v_samp_factor = v->vs;
  }
  /* Counted in MCUs, 0 meaning no markers. restart_420 has 3 x 2 MCUs of 16 x 16, so an interval
     of 2 gives three, the second crossing a row's end. */
  c.restart_interval = v->restart;
  c.optimize_coding = v->optimize;
  c.arith_code = v->arithmetic;
  /* The scan script depends on the components, so the colour space must be settled by now. */
  if (v->progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < v->h; ++y) {
    JSAMPROW row = px + (size_t)y * v->w * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);

  f = fopen(path, "rb");
  struct jpeg_decompress_struct d;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  /* Reading the header sets defaults for these fields, so they are set between it and the start.
     Grey pictures also come out as three bytes per pixel. */
  d.out_color_space = JCS_RGB;
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  jpeg_start_decompress(&d);
  snprintf(path, sizeof path, "%s.rgb", v->name);
  FILE* out = fopen(path, "wb");
  unsigned char* row = malloc((size_t)d.output_width * 3);
  /* jpeg_read_scanlines advances output_scanline, which ends the loop. */
  while (d.output_scanline < d.output_height) {
    jpeg_read_scanlines(&d, &row, 1);
    fwrite(row, 3, d.output_width, out);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  fclose(out);
  fclose(f);
  free(row);
  free(px);
}

int main(void) {
  static const struct Variant variants[] = {
      {"baseline_444", 37, 23, 0, 0, 0, 0, 1, 1, 90, 0},
      {"baseline_420", 37, 23, 0, 0, 0, 0, 2, 2, 75, 0},
      {"baseline_422", 37, 23, 0, 0, 0, 0, 2, 1, 75, 1},
      {"baseline_440", 21, 35, 0, 0, 0, 0, 1, 2, 80, 0},
      {"baseline_grey", 37, 23, 1, 0, 0, 0, 1, 1, 85, 0},
      {"baseline_rgb", 19, 11, 0, 1, 0, 0, 1, 1, 95, 0},
      {"restart_420", 45, 31, 0, 0, 0, 2, 2, 2, 70, 0},
      {"progressive_420", 61, 43, 0, 0, 1, 0, 2, 2, 80, 0},
      {"progressive_444", 40, 24, 0, 0, 1, 0, 1, 1, 97, 0},
      {"progressive_grey_restart", 33, 27, 1, 0, 1, 3, 1, 1, 60, 0},
      {"arithmetic_420", 37, 23, 0, 0, 0, 0, 2, 2, 75, 0, 1},
      {"arithmetic_progressive_444", 40, 24, 0, 0, 1, 0, 1, 1, 90, 0, 1},
  };
  for (size_t i = 0; i < sizeof variants / sizeof variants[0]; ++i) Write(&variants[i]);
  return 0;
}
