// Shrinks a chosen picture before it is uploaded as the avatar.

export const AVATAR_MAX_SIDE = 512;
export const AVATAR_QUALITY = 0.85;

/** Both sides scaled by min(1, 512 / longer side), to the nearest pixel. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, AVATAR_MAX_SIDE / Math.max(width, height));
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}

export interface PictureTools {
  load: (file: Blob) => Promise<{ width: number; height: number; source: CanvasImageSource }>;
  canvas: (width: number, height: number) => HTMLCanvasElement | null;
}

function loadImage(file: Blob): Promise<{ width: number; height: number; source: CanvasImageSource }> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(file);
    const img = new Image();
    img.onload = () => {
      URL.revokeObjectURL(url);
      resolve({ width: img.naturalWidth, height: img.naturalHeight, source: img });
    };
    img.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('invalid image'));
    };
    img.src = url;
  });
}

export const browserTools: PictureTools = {
  load: loadImage,
  canvas: (width, height) => {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    return c;
  },
};

/** The picture as a JPEG of at most 512 pixels a side; fails with the reason. */
export async function shrinkPicture(file: Blob, tools: PictureTools = browserTools): Promise<Blob> {
  const picture = await tools.load(file);
  const size = scaledSize(picture.width, picture.height);
  const canvas = tools.canvas(size.width, size.height);
  const context = canvas?.getContext('2d');
  if (!canvas || !context) throw new Error('canvas unavailable');
  context.drawImage(picture.source, 0, 0, size.width, size.height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', AVATAR_QUALITY));
  if (!blob) throw new Error('encode failed');
  return blob;
}

/** What to upload: the shrunk picture, or the chosen file when shrinking fails. */
export async function avatarUpload(file: Blob, tools: PictureTools = browserTools): Promise<Blob> {
  try {
    return await shrinkPicture(file, tools);
  } catch {
    return file;
  }
}
